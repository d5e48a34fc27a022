// A show handed over by a second start: the argument's encoding survives
// any file name, and a real second lmr32 naming a show makes the running
// program open it, asking about unsaved changes first, then end at once.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "platform/single_instance.h"
#include "shell/main_form.h"
#include "shell/show_handover.h"
#include "tests/shell/ui_fixture.h"
#include "tests/support/child_process.h"

namespace lumora::test {
namespace {

// The first test checks ShowHandoverArgument and ShowFromHandoverArgument as a pair, with no
// window. The others use the UiTest fixture in a fixed order: a server listens on the socket path
// derived from the temporary settings folder, Start builds the window, and AcceptHandedShows joins
// the two. Requests then come from a child lmr32 or as raw "open" lines on a local socket, and the
// outcome is read from the window's labels and the scripted boxes. Server and window live in the
// test's own process, so the waits must keep its event loop running.
TEST(ShowHandoverArgument, EveryFileNameComesBackWholeAndOtherTextsAreNoShow) {
  // A relative name comes back absolute, under the directory current when the argument was made.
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
    const QString argument = ShowHandoverArgument(c.show.toStdString());
    // A request is one line ended by a newline, so a raw newline in a name would cut it in two.
    EXPECT_FALSE(argument.contains(QLatin1Char('\n'))) << argument.toStdString();
    EXPECT_EQ(argument.trimmed(), argument) << argument.toStdString();
    EXPECT_EQ(ShowFromHandoverArgument(argument), c.back.toStdString()) << c.show.toStdString();
  }
  // Names that are no UTF-8 come back as the same bytes.
  for (const char* bytes : {"/shows/Konzert-\xE4.LMR", "/shows/\xFF\xFE.LMR"}) {
    // The name goes in as a std::string; a detour through QString would replace the invalid bytes.
    EXPECT_EQ(ShowFromHandoverArgument(ShowHandoverArgument(bytes)), bytes) << bytes;
  }
  // An empty result means "no show". The list includes broken percent escapes, a raw blank and a
  // file URL whose name stands in the host's place.
  for (const char* notAShow :
       {"", "http://example.org/a.LMR", "%zz", "just words", "file://relative.LMR", "file:///a%2", "file:///a b"}) {
    EXPECT_TRUE(ShowFromHandoverArgument(QLatin1String(notAShow)).empty()) << notAShow;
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
  // Queued beforehand, because the question comes up inside the waits below, where the test cannot
  // step in.
  boxes_.Answer(MsgAnswer::No);

  // The second start: the real program, in the same settings folder.
  QProcess second;
  // SetUp put LUMORA_HOME into this process's environment, so the child gets the same settings
  // folder. It also inherits the working directory, where the relative "B B.LMR" is found.
  second.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
  second.start(QStringLiteral(LMR32_PATH), {QStringLiteral("B B.LMR")});
  ASSERT_TRUE(second.waitForStarted(10000));
  QSignalSpy finished(&second, &QProcess::finished);
  // The spy's wait runs the event loop, so the server here can answer while the child is still
  // running.
  ASSERT_TRUE(finished.wait(30000)) << "the second start did not end";
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

  // The child may end before the show is open, hence a further wait.
  EXPECT_TRUE(QTest::qWaitFor([&] { return p.Form().FileNameBar()->text() == QStringLiteral(" B B.LMR"); }, 10000))
      << p.Form().FileNameBar()->text().toStdString();
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Save file A.LMR ?");
  EXPECT_EQ(p.Form().CueanzBar()->text(), QStringLiteral("[0002]"));
  EXPECT_FALSE(p.Table().Modified());
}

TEST_F(HandoverTest, HandOversWhileABoxIsOpenAreFoldedIntoTheNewestAndOpenedAfterIt) {
  const QString socket = SingleInstanceSocketPath(home_.path());
  ASSERT_FALSE(socket.isEmpty());
  SingleInstanceServer server;
  ASSERT_TRUE(server.Listen(socket));
  ShellProgram& p = Start();
  AcceptHandedShows(server, p);
  WriteShow(Path("LAST.LMR"), {Cue(CueType::Diss, 20, 2, "b")});

  // A question of the program's own is open while the requests come.
  QDialog question(&p.Form());
  // Modal but shown without exec(), so the test goes on while the question stays open.
  question.setModal(true);
  question.show();
  ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000));
  QLocalSocket client;
  client.connectToServer(socket);
  ASSERT_TRUE(client.waitForConnected(5000));
  QByteArray lines;
  for (int i = 0; i < 50; ++i)
    lines += "open " + ShowHandoverArgument(Path(("missing" + std::to_string(i) + ".LMR").c_str())).toLatin1() + "\n";
  lines += "open " + ShowHandoverArgument(Path("LAST.LMR")).toLatin1() + "\n";
  client.write(lines);
  client.flush();
  // Counts only lines that are exactly "ok": 50 missing names plus LAST.LMR make 51. They are due
  // while the question is open, so "ok" does not mean opened.
  int replies = 0;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        while (client.canReadLine()) replies += client.readLine() == "ok\n";
        return replies == 51;
      },
      10000));
  // Gives an opening that comes too early time to show itself before the checks.
  QTest::qWait(300);
  EXPECT_TRUE(boxes_.Shown().empty()) << "nothing opened over the open question";
  EXPECT_EQ(p.Form().FileNameBar()->text(), QStringLiteral(" NONAME.LMR"));

  question.close();
  // Only the newest is opened, once, with no box for the others.
  EXPECT_TRUE(QTest::qWaitFor([&] { return p.Form().FileNameBar()->text() == QStringLiteral(" LAST.LMR"); }, 10000))
      << p.Form().FileNameBar()->text().toStdString();
  // A second opening or a late box would turn up in this time.
  QTest::qWait(300);
  EXPECT_TRUE(boxes_.Shown().empty()) << boxes_.Shown().size() << " boxes";
  EXPECT_EQ(p.Form().FileNameBar()->text(), QStringLiteral(" LAST.LMR"));
}

TEST_F(HandoverTest, AShowNameThatIsNoUtf8IsHandedOverAsItsBytes) {
  const QString socket = SingleInstanceSocketPath(home_.path());
  ASSERT_FALSE(socket.isEmpty());
  SingleInstanceServer server;
  ASSERT_TRUE(server.Listen(socket));
  ShellProgram& p = Start();
  AcceptHandedShows(server, p);
  // Joined as bytes, since Path() reads its name as Latin-1 and would turn \xE4 into two UTF-8
  // bytes.
  const std::string show = home_.path().toStdString() + "/Konzert-\xE4\xFF.LMR";
  WriteShow(show, {Cue(CueType::Diss, 20, 2, "b"), Cue(CueType::Diss, 40, 2, "b2"), Cue(CueType::Diss, 60, 2, "b3")});
  // The second start, its argument given as bytes.
  ChildProcess second;
  ASSERT_TRUE(second.Start(LMR32_PATH, {show},
                           {"LUMORA_HOME=" + home_.path().toStdString(), "QT_QPA_PLATFORM=offscreen", "LC_ALL=C.UTF-8"},
                           Path("second.out"), Path("second.err")));
  // Three cues, so the count tells this show from the empty one at the start.
  EXPECT_TRUE(QTest::qWaitFor([&] { return p.Form().CueanzBar()->text() == QStringLiteral("[0003]"); }, 20000))
      << p.Form().CueanzBar()->text().toStdString();
  // Compared as bytes, which a label's text could not show faithfully.
  EXPECT_EQ(p.Files().CurrentFileName, show);
  EXPECT_TRUE(boxes_.Shown().empty()) << boxes_.Shown().front().text;
  EXPECT_EQ(second.Wait(20000), 0);
}

}  // namespace
}  // namespace lumora::test
