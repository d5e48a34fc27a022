// A show handed over by a second start: the argument's encoding survives
// any file name, and a real second lmr32 naming a show makes the running
// program open it, asking about unsaved changes first, then end at once.
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "platform/single_instance.h"
#include "shell/main_form.h"
#include "shell/show_handover.h"
#include "tests/shell/ui_fixture.h"

namespace lumora::test {
namespace {

TEST(ShowHandoverArgument, EveryFileNameComesBackWholeAndOtherTextsAreNoShow) {
  const QString here = QDir::currentPath();
  const struct {
    QString show;
    QString back;
  } cases[] = {
      {QStringLiteral("/shows/Tour 1.LMR"), QStringLiteral("/shows/Tour 1.LMR")},
      {QStringLiteral("/shows/ blanks around .LMR "), QStringLiteral("/shows/ blanks around .LMR ")},
      {QStringLiteral("/shows/two\nlines.LMR"), QStringLiteral("/shows/two\nlines.LMR")},
      {QStringLiteral("/shows/M\u00fcde 100%.LMR"), QStringLiteral("/shows/M\u00fcde 100%.LMR")},
      {QStringLiteral("relative.LMR"), here + QStringLiteral("/relative.LMR")},
  };
  for (const auto& c : cases) {
    const QString argument = ShowHandoverArgument(c.show);
    EXPECT_FALSE(argument.contains(QLatin1Char('\n'))) << argument.toStdString();
    EXPECT_EQ(argument.trimmed(), argument) << argument.toStdString();
    EXPECT_EQ(ShowFromHandoverArgument(argument), c.back) << c.show.toStdString();
  }
  for (const char* notAShow : {"", "http://example.org/a.LMR", "%zz", "just words"}) {
    EXPECT_TRUE(ShowFromHandoverArgument(QLatin1String(notAShow)).isEmpty()) << notAShow;
  }
}

using HandoverTest = UiTest;

TEST_F(HandoverTest, ASecondStartNamingAShowHasItOpenedHereAfterTheSaveQuestion) {
  WriteShow(Path("A.LMR"), {Cue(CueType::Altn, 10, 1, "a")});
  WriteShow(Path("B B.LMR"), {Cue(CueType::Diss, 20, 2, "b"), Cue(CueType::Diss, 40, 2, "b2")});
  const QString socket = SingleInstanceSocketPath(home_.path());
  ASSERT_FALSE(socket.isEmpty());
  SingleInstanceServer server;
  ASSERT_TRUE(server.Listen(socket));
  ShellProgram& p = Start({Path("A.LMR")});
  AcceptHandedShows(server, p);
  p.Table()[0].Comment[0] = 'x';
  p.Table().SetModified(true);
  boxes_.Answer(MsgAnswer::No);

  // The second start: the real program, in the same settings folder.
  QProcess second;
  second.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
  second.start(QStringLiteral(LMR32_PATH), {QStringLiteral("B B.LMR")});
  ASSERT_TRUE(second.waitForStarted(10000));
  QSignalSpy finished(&second, &QProcess::finished);
  ASSERT_TRUE(finished.wait(30000)) << "the second start did not end";
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

  EXPECT_TRUE(QTest::qWaitFor([&] { return p.Form().FileNameBar()->text() == QStringLiteral(" B B.LMR"); }, 10000))
      << p.Form().FileNameBar()->text().toStdString();
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Save file A.LMR ?");
  EXPECT_EQ(p.Form().CueanzBar()->text(), QStringLiteral("[0002]"));
  EXPECT_FALSE(p.Table().Modified());
}

}  // namespace
}  // namespace lumora::test
