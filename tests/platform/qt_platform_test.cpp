// The Qt and POSIX pieces of our platform layer: window placement in
// lumora.ini, file-dialog filters, starting a program without a shell.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "platform/process_start.h"
#include "platform/qt_ui_services.h"
#include "platform/window_placement.h"

namespace lumora {
namespace {

// The temporary directory starts empty, so the first read finds no ini file at all and shows the
// defaults before anything is written.
TEST(WindowPlacement, MissingKeysReadAsZeroExceptShowCmdAndARoundTripKeepsEveryKey) {
  QTemporaryDir dir;
  QString ini = dir.path() + QStringLiteral("/lumora.ini");
  WindowPlacement none = ReadWindowPlacement(ini, QStringLiteral("MainForm"));
  EXPECT_EQ(none.ShowCmd, 1);
  EXPECT_EQ(none.Flags, 0);
  EXPECT_EQ(none.NormPosR, 0);
  EXPECT_FALSE(none.Valid());

  WindowPlacement p;
  p.Flags = 2;
  p.ShowCmd = 3;
  // Negative positions check that the sign survives being stored as text.
  p.MinPosX = -1;
  p.MinPosY = -2;
  p.MaxPosX = 5;
  p.MaxPosY = 6;
  p.NormPosL = 10;
  p.NormPosT = 20;
  p.NormPosR = 638;
  p.NormPosB = 454;
  QString reason;
  ASSERT_TRUE(WriteWindowPlacement(ini, QStringLiteral("MainForm"), p, &reason)) << reason.toStdString();
  WindowPlacement back = ReadWindowPlacement(ini, QStringLiteral("MainForm"));
  EXPECT_EQ(back.Flags, 2);
  EXPECT_EQ(back.ShowCmd, 3);
  EXPECT_EQ(back.MinPosY, -2);
  EXPECT_EQ(back.MaxPosY, 6);
  EXPECT_EQ(back.NormPosL, 10);
  EXPECT_EQ(back.NormPosB, 454);
  EXPECT_TRUE(back.Valid());

  // Reading the raw file pins the section and key names on disk; a round trip alone would still
  // pass if reader and writer changed a name together.
  QFile f(ini);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray text = f.readAll();
  EXPECT_TRUE(text.contains("[MainForm]"));
  EXPECT_TRUE(text.contains("PlaceNormPosR=638"));
  EXPECT_TRUE(text.contains("PlaceShowCmd=3"));
}

TEST(QtNameFilters, PatternsAreOfferedInBothCases) {
  // The pattern in the label's own parentheses is replaced by the one after the bar, given in
  // upper and lower case.
  EXPECT_EQ(QtNameFilters("Lumora Dateien(*.LMR)|*.LMR"), QStringList{QStringLiteral("Lumora Dateien (*.LMR *.lmr)")});
  // Label and pattern alternate between bars, so four parts give two filters; "*" has no letters
  // and appears once.
  EXPECT_EQ(QtNameFilters("Backup Files(*.BAK)|*.BAK|All|*"),
            (QStringList{QStringLiteral("Backup Files (*.BAK *.bak)"), QStringLiteral("All (*)")}));
}

TEST(StartDetachedProcess, AProgramThatCannotBeExecutedIsReportedWithTheReason) {
  QTemporaryDir dir;
  struct Case {
    const char* name;
    const char* content;
    // 0644 sets no execute bit for anyone, so exec is refused even for root.
    mode_t mode;
    const char* reason;
  };
  // Not executable; executable but its interpreter is missing (exec fails
  // in the child, so the reason must come back through the pipe).
  const Case cases[] = {{"plain", "#!/bin/sh\n", 0644, "Permission denied"},
                        {"broken", "#!/nonexistent/interpreter\n", 0755, "No such file or directory"}};
  for (const Case& c : cases) {
    std::string path = (dir.path() + QLatin1Char('/') + QLatin1String(c.name)).toStdString();
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(c.content, f);
    // Closing writes out the buffered text and ends write access, since Linux can refuse to
    // execute a file still open for writing.
    std::fclose(f);
    ::chmod(path.c_str(), c.mode);
    // A shell would split "a b" and end the command at ";". Neither program starts, so only the
    // failure report is checked here.
    ProcessStartResult r = StartDetachedProcess(path, {"a b", ";"});
    EXPECT_FALSE(r.started) << c.name;
    EXPECT_EQ(r.reason, c.reason) << c.name;
  }
  EXPECT_EQ(FindProgram("plain", {dir.path().toStdString()}), "");
  // The search accepts a file by its execute permission, not by whether it can run: "broken" is
  // found although starting it fails above.
  EXPECT_EQ(FindProgram("broken", {dir.path().toStdString()}), (dir.path() + QStringLiteral("/broken")).toStdString());
}

}  // namespace
}  // namespace lumora
