// lmr32 at its start: --help and --version before any window, one line
// without a display, a diagnostic run that never waits on a box, SIGTERM
// and SIGINT while a box of start-up is open, the recovery question over
// the window, placement values that make no sense, and the folder and
// name the file dialogs start with.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <csignal>

#include "platform/qt_ui_services.h"
#include "platform/single_instance.h"
#include "shell/command_line.h"
#include "shell/file_commands.h"
#include "shell/main_form.h"
#include "tests/playback/wave_fixture.h"
#include "tests/shell/ui_fixture.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_pty.h"

namespace lumora::test {
namespace {

// A status of -1 also stands for a program that could not be started or that crashed, so a test
// expecting 0, 1 or 2 fails in those cases too. After a timeout err holds what was written up to
// then, and out stays empty.
struct ProcessRun {
  int status = -1;  // -1: did not end in time (killed)
  QByteArray out, err;
};

// Starts from the tester's own environment and overrides three variables: LUMORA_HOME points the
// run at the test's folder, offscreen lets Qt open windows with no display, and the C locale makes
// the texts English whatever language the tester uses. Tests that need another language or no
// platform change the returned copy.
QProcessEnvironment BaseEnv(const QString& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LUMORA_HOME"), home);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  return env;
}

// Blocks until the program ends or limitMs has passed, so it suits runs that end by themselves.
// Tests that send a signal to a running lmr32 drive a QProcess of their own.
ProcessRun RunLmr32(const QStringList& args, const QProcessEnvironment& env, int limitMs = 30000) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(LMR32_PATH), args);
  ProcessRun r;
  if (!p.waitForStarted(10000)) return r;
  // A run that overstays is killed, and the second wait collects the dead process before its
  // stderr is read. The status stays at -1, which no expectation here accepts.
  if (!p.waitForFinished(limitMs)) {
    p.kill();
    p.waitForFinished(5000);
    r.err = p.readAllStandardError();
    return r;
  }
  // QProcess gives a meaningful exit code only after a normal exit, so a crash is turned into -1
  // rather than passed on as some number.
  r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  return r;
}

// For runs whose whole stderr is compared: a runtime folder of the user's
// own keeps Qt from warning that there is none.
QProcessEnvironment QuietEnv(const QString& home) {
  QProcessEnvironment env = BaseEnv(home);
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
  return env;
}

using StartTest = UiTest;

TEST_F(StartTest, HelpAndVersionComeBeforeAnyWindowAndWithoutADisplay) {
  QProcessEnvironment env = BaseEnv(home_.path());
  // No display at all: neither may matter for these two.
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  // BaseEnv copied the tester's variables, so a desktop session's X11 or Wayland display would
  // otherwise still reach the program.
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  ProcessRun help = RunLmr32({QStringLiteral("--help")}, env);
  EXPECT_EQ(help.status, 0) << help.err.toStdString();
  EXPECT_EQ(help.out.toStdString(), Lmr32HelpText(UiLanguage::English));
  EXPECT_EQ(help.err, "");
  ProcessRun version = RunLmr32({QStringLiteral("--version")}, env);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.toStdString(), Lmr32VersionText(LUMORA_VERSION));
  // The help speaks the user's language.
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
  // The short form must give the same text as --help, here in German because only LC_ALL changed
  // since the runs above.
  EXPECT_EQ(RunLmr32({QStringLiteral("-h")}, env).out.toStdString(), Lmr32HelpText(UiLanguage::German));
  // No settings folder, no socket: nothing of a run was made.
  EXPECT_FALSE(QFile::exists(home_.path() + QStringLiteral("/lumora.ini")));
}

TEST_F(StartTest, WithoutADisplayItSaysSoInOneLineAndExitsOne) {
  struct Case {
    const char* locale;
    UiLanguage lang;
  };
  for (const Case& c : {Case{"C", UiLanguage::English}, Case{"de_DE.UTF-8", UiLanguage::German},
                        Case{"nl_NL.UTF-8", UiLanguage::Dutch}}) {
    // Built anew for each language. Taking out the platform as well as both displays matters: with
    // offscreen left in, Qt would start without a display and the message would not come.
    QProcessEnvironment env = BaseEnv(home_.path());
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(c.locale));
    ProcessRun r = RunLmr32({}, env);
    EXPECT_EQ(r.status, 1) << c.locale << r.err.toStdString();
    EXPECT_EQ(r.err.toStdString(), NoDisplayText(c.lang)) << c.locale;
    EXPECT_EQ(r.out, "");
  }
}

// The exit status 2 keeps a mistyped option apart from the 1 that a rejected file or a missing
// display gives. The whole of stderr is compared, hence QuietEnv.
TEST_F(StartTest, AWrongOptionIsAUsageErrorNotAShowName) {
  ProcessRun r = RunLmr32({QStringLiteral("--hlep")}, QuietEnv(home_.path()));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "lmr32: unknown option '--hlep'. Try 'lmr32 --help'.\n");
}

TEST_F(StartTest, DumpGridOfAFileItRejectsSaysSoOnStderrAndExitsOne) {
  std::string bad = Path("BAD.LMR");
  {
    // The inner block closes the file, and so flushes it, before lmr32 reads it. The text is 17
    // characters long, which is the byte count the refusal below must name.
    QFile f(QString::fromStdString(bad));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a show at all");
  }
  std::string show = Path("GOOD.LMR");
  WriteShow(show, {Cue(CueType::Altn, 10, 1, "kept")});
  // Changes kept beside a show belong to the next real open: a look at
  // the show must neither offer nor remove them.
  {
    // One byte is no valid show, but that does not matter: the test asks only whether this file
    // still exists after the dump.
    QFile rec(QString::fromStdString(RecoveryPathFor(show)));
    ASSERT_TRUE(rec.open(QIODevice::WriteOnly));
    rec.write("x");
  }
  // The message's second line, why, follows on the same line of stderr.
  const std::pair<std::string, std::string> refused[] = {
      {bad, "The file is too short (17 bytes)."},
      {Path("MISSING.LMR"), "The file cannot be read: No such file or directory"},
      {home_.path().toStdString(), "The file cannot be read: Is a directory"},
  };
  // Covers a file with wrong content, a path that does not exist and a folder. Each must give
  // status 1, one line on stderr and nothing on stdout, so that a script never takes part of a
  // dump for a grid.
  for (const auto& [path, why] : refused) {
    ProcessRun r = RunLmr32({QStringLiteral("--dump-grid"), QString::fromStdString(path)}, QuietEnv(home_.path()));
    EXPECT_EQ(r.status, 1) << path << " (-1: it hung)";
    EXPECT_EQ(r.err.toStdString(), "lmr32: No LUMORA file. " + why + "\n") << path;
    EXPECT_EQ(r.out, "") << path;
  }
  ProcessRun good = RunLmr32({QStringLiteral("--dump-grid"), QString::fromStdString(show)}, QuietEnv(home_.path()));
  EXPECT_EQ(good.status, 0) << good.err.toStdString();
  // The show has a single cue, so the dump must end with the number 0001.
  EXPECT_TRUE(good.out.endsWith("[0001]\n"));
  EXPECT_EQ(good.err, "");
  EXPECT_TRUE(QFile::exists(QString::fromStdString(RecoveryPathFor(show))));
}

// The byte E4 followed by a dot is no valid UTF-8 sequence, and FF never occurs in UTF-8 at all.
// Such names would not survive the way through QString, so this test passes std::string arguments
// to RunProgram instead of using RunLmr32. The plain name is the control case.
TEST_F(StartTest, ShowNamesThatAreNoUtf8AreTakenAsTheirBytes) {
  for (const char* name : {"Konzert-\xE4.LMR", "\xFF.LMR", "plain.LMR"}) {
    SCOPED_TRACE(name);
    const std::string show = home_.path().toStdString() + "/" + name;
    WriteShow(show, {Cue(CueType::Altn, 10, 1, "one"), Cue(CueType::Diss, 20, 2, "two")});
    const testing::ToolResult r =
        testing::RunProgram(LMR32_PATH, {"--dump-grid", show}, home_.path().toStdString(), std::chrono::seconds(30),
                            {{"LUMORA_HOME", home_.path().toStdString()},
                             {"QT_QPA_PLATFORM", "offscreen"},
                             {"XDG_RUNTIME_DIR", home_.path().toStdString()},
                             {"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Two cues were written, so the number 0002 shows that the file was found under its raw name
    // and read to its second cue.
    EXPECT_NE(r.out.find("[0002]"), std::string::npos) << r.out;
  }
}

// Waits until lmr32 listens for later starts, then a moment for its
// start-up box to be open.
bool WaitUntilRunning(QProcess& p, const QString& socket) {
  // The loop below looks every 20 ms and gives up after 30 s, or sooner if the process is no
  // longer reported as running.
  QElapsedTimer clock;
  clock.start();
  while (!QFile::exists(socket) && clock.elapsed() < 30000 && p.state() == QProcess::Running) QThread::msleep(20);
  if (!QFile::exists(socket)) return false;
  // The box comes within start-up, after the socket.
  p.waitForFinished(1500);
  // The wait above doubles as a pause: it lasts the full 1.5 s while the program stays up and
  // returns early if it ends. A program that left during start-up therefore gives false here, and
  // the caller's assertion prints its stderr.
  return p.state() == QProcess::Running;
}

// Sends sig and gives lmr32 20 s to end; one that does not is killed.
bool SignalAndWaitForEnd(QProcess& p, int sig) {
  ::kill(static_cast<pid_t>(p.processId()), sig);
  // False means that the signal did not end the program in time, even though it is dead when this
  // function returns. The kill only keeps a stuck process from outliving the test.
  const bool ended = p.waitForFinished(20000);
  if (!ended) {
    p.kill();
    p.waitForFinished(5000);
  }
  return ended;
}

TEST_F(StartTest, SigtermAndSigintEndTheProgramWhileTheEditOnlyBoxIsOpen) {
  // Each signal gets a fresh process in the same settings folder, since the first one has ended by
  // the time the second is tried.
  for (int sig : {SIGTERM, SIGINT}) {
    // Neither port exists: the edit-only message opens at start.
    ASSERT_NO_FATAL_FAILURE(WritePorts(home_.path(), Path("no-com1"), Path("no-com2")));
    QProcess p;
    p.setProcessEnvironment(BaseEnv(home_.path()));
    p.start(QStringLiteral(LMR32_PATH), {});
    ASSERT_TRUE(p.waitForStarted(10000));
    ASSERT_TRUE(WaitUntilRunning(p, SingleInstanceSocketPath(home_.path()))) << p.readAllStandardError().toStdString();
    // The order matters: WaitUntilRunning has just confirmed that the process lives. For one that
    // is not running QProcess gives the id 0, and kill with 0 would signal the test's own process
    // group.
    const bool ended = SignalAndWaitForEnd(p, sig);
    ASSERT_TRUE(ended) << "signal " << sig << " was ignored while the box was open";
    // A signal left to its default action would end the process too, but QProcess would report
    // that as a crash. A normal exit with code 0 shows that lmr32 caught the signal and left by
    // its own way out.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << sig;
    EXPECT_EQ(p.exitCode(), 0) << sig;
  }
}

TEST_F(StartTest, AWaveFileGivenAtStartThatIsRefusedOrNoFileLetsSigtermEndTheProgram) {
  Pty com1, com2;
  ASSERT_FALSE(com1.path.empty());
  ASSERT_NO_FATAL_FAILURE(WritePorts(home_.path(), com1.path, com2.path));
  // A wave file the program refuses: 16-bit PCM, but mono.
  ASSERT_TRUE(lumora::testing::WriteSound(Path("mono.wav"), lumora::testing::NoiseSamples(100), 1));
  // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody does
  // here. A program that simply opened the name would hang in that call and not get round to
  // ending on SIGTERM.
  ASSERT_EQ(::mkfifo(Path("pipe.wav").c_str(), 0600), 0);
  for (const char* wave : {"mono.wav", "pipe.wav"}) {
    SCOPED_TRACE(wave);
    QProcess p;
    p.setProcessEnvironment(BaseEnv(home_.path()));
    p.start(QStringLiteral(LMR32_PATH), {QStringLiteral("--wave"), QString::fromStdString(Path(wave))});
    ASSERT_TRUE(p.waitForStarted(10000));
    ASSERT_TRUE(WaitUntilRunning(p, SingleInstanceSocketPath(home_.path()))) << p.readAllStandardError().toStdString();
    const bool ended = SignalAndWaitForEnd(p, SIGTERM);
    EXPECT_TRUE(ended) << "SIGTERM was ignored with the wave file's refusal";
    EXPECT_EQ(p.exitCode(), 0);
  }
}

TEST_F(StartTest, SigtermDuringTheRecoveryQuestionEndsTheProgramAndKeepsTheChanges) {
  Pty com1, com2;
  ASSERT_FALSE(com1.path.empty());
  ASSERT_NO_FATAL_FAILURE(WritePorts(home_.path(), com1.path, com2.path));
  std::string show = Path("R.LMR");
  WriteShow(show, {Cue(CueType::Altn, 10, 1, "saved")});
  WriteShow(RecoveryPathFor(show), {Cue(CueType::Altn, 10, 1, "unsaved")});
  // Read before the program starts, so that the comparison at the end notices a rewritten file as
  // well as a removed one.
  const std::vector<std::uint8_t> kept = FileBytes(RecoveryPathFor(show));
  QProcess p;
  p.setProcessEnvironment(BaseEnv(home_.path()));
  p.start(QStringLiteral(LMR32_PATH), {QString::fromStdString(show)});
  ASSERT_TRUE(p.waitForStarted(10000));
  ASSERT_TRUE(WaitUntilRunning(p, SingleInstanceSocketPath(home_.path()))) << p.readAllStandardError().toStdString();
  const bool ended = SignalAndWaitForEnd(p, SIGTERM);
  ASSERT_TRUE(ended) << "SIGTERM was ignored during the recovery question";
  EXPECT_EQ(p.exitCode(), 0);
  // Nobody answered the question: the kept changes are still there.
  EXPECT_EQ(FileBytes(RecoveryPathFor(show)), kept);
}

// Remembers, for each question, whether the main window was on screen.
class WindowWatchingBoxes : public MessageBoxService {
 public:
  // Set only after the ShellProgram exists, because the program needs the boxes in its setup and
  // the window belongs to the program. A question asked before that is recorded as not visible.
  QWidget* window = nullptr;
  std::vector<bool> windowVisible;
  MsgAnswer ShowMessage(MsgKind, MsgButtons, const std::string&) override {
    windowVisible.push_back(window != nullptr && window->isVisible());
    return MsgAnswer::No;
  }
};

TEST_F(StartTest, TheRecoveryQuestionIsAskedOverTheMainWindow) {
  std::string show = Path("W.LMR");
  WriteShow(show, {Cue(CueType::Altn, 10, 1, "saved")});
  // Run once with a show named on the command line and once with none. In the second case the kept
  // changes lie beside the name a new show gets, so the question must come there too.
  for (const std::vector<std::string>& args : {std::vector<std::string>{show}, std::vector<std::string>{}}) {
    WriteShow(RecoveryPathFor(args.empty() ? std::string(NewShowName) : show), {Cue(CueType::Altn, 10, 1, "x")});
    WindowWatchingBoxes boxes;
    ProgramSetup setup;
    setup.settingsFolder = home_.path();
    setup.arguments = args;
    setup.messages = &boxes;
    setup.dialogs = &dialogs_;
    ShellProgram p(state_, settings_, setup);
    boxes.window = &p.Form();
    p.Start();
    // Exactly one question is expected, and the assertion also guards the index 0 below against an
    // empty list.
    ASSERT_EQ(boxes.windowVisible.size(), 1u) << (args.empty() ? "no show" : "a show");
    EXPECT_TRUE(boxes.windowVisible[0]) << (args.empty() ? "no show" : "a show");
    p.Table().SetModified(false);
    p.Form().close();
  }
}

TEST_F(StartTest, PlacementValuesThatMakeNoSenseAreIgnored) {
  struct Case {
    const char* ini;
    bool applied;
  };
  // The four values are edges, not sizes, and the first three cases give a size beyond a 32-bit
  // int. In the first the width is 100 + 2147483648 = 2147483748, in the second the height is
  // 4294967295, in the third the width is 4294967294. Worked out in int these would overflow, so
  // the limits have to be checked in a wider type or before subtracting.
  const Case cases[] = {
      {"PlaceNormPosL=-2147483648\nPlaceNormPosT=0\nPlaceNormPosR=100\nPlaceNormPosB=300\n", false},
      {"PlaceNormPosL=0\nPlaceNormPosT=-2147483648\nPlaceNormPosR=600\nPlaceNormPosB=2147483647\n", false},
      {"PlaceNormPosL=-2147483647\nPlaceNormPosT=0\nPlaceNormPosR=2147483647\nPlaceNormPosB=300\n", false},
      {"PlaceNormPosL=33\nPlaceNormPosT=44\nPlaceNormPosR=733\nPlaceNormPosB=494\n", true},
  };
  for (const Case& c : cases) {
    // Truncating drops the previous case's values and whatever else the file held, and closing it
    // puts the text on disk before Start reads it.
    QFile ini(home_.path() + QStringLiteral("/lumora.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(QByteArray("[MainForm]\n") + c.ini);
    ini.close();
    ShellProgram& p = Start();
    const QRect g = p.Form().geometry();
    if (c.applied) {
      // The edges 33, 44, 733 and 494 become a position of 33, 44 and a size of 733 - 33 = 700 by
      // 494 - 44 = 450.
      EXPECT_EQ(g, QRect(33, 44, 700, 450)) << c.ini;
    } else {
      EXPECT_GT(g.width(), 0) << c.ini;
      EXPECT_NE(g.width(), 100) << c.ini;  // not the kept nonsense
    }
    program_->Table().SetModified(false);
    program_->Form().close();
    program_.reset();
  }
}

TEST_F(StartTest, TheFileDialogsStartInTheShowsFolderWithItsNameInSaveAs) {
  ASSERT_TRUE(QDir(home_.path()).mkpath(QStringLiteral("shows")));
  std::string show = Path("shows/A.LMR");
  WriteShow(show, {Cue(CueType::Altn, 10, 1, "a")});
  ShellProgram& p = Start({show});
  const std::string folder = Path("shows");
  struct Case {
    const char* entry;
    bool save;
    const char* name;
  };
  // All four entries must start in the show's folder, but only Speichernals1 offers the show's own
  // name. SichereBlock1 also saves, yet its name stays empty, so a block does not get the show's
  // name as its suggestion.
  const Case cases[] = {
      {"Laden", false, ""},
      {"BackupDateiladen1", false, ""},
      {"Speichernals1", true, "A.LMR"},
      {"SichereBlock1", true, ""},
  };
  for (const Case& c : cases) {
    // An empty answer stands for cancelling, so the show stays A.LMR in its folder and the next
    // case starts from the same state.
    dialogs_.Choose("");  // cancelled
    p.Form().Entry(c.entry)->trigger();
    ASSERT_FALSE(dialogs_.Shown().empty()) << c.entry;
    const RecordedDialog& d = dialogs_.Shown().back();
    EXPECT_EQ(d.save, c.save) << c.entry;
    EXPECT_EQ(d.request.folder, folder) << c.entry;
    EXPECT_EQ(d.request.fileName, c.name) << c.entry;
  }
  // A new show lives in the current folder until it is saved.
  p.Form().Entry("NeueDatei2")->trigger();
  dialogs_.Choose("");
  p.Form().Entry("Speichernals1")->trigger();
  EXPECT_EQ(dialogs_.Shown().back().request.folder, home_.path().toStdString());
  EXPECT_EQ(dialogs_.Shown().back().request.fileName, NewShowName);
}

// Runs the real Qt dialog rather than the recording one. SaveFile does not return until the dialog
// is closed, so everything that looks at the dialog or closes it has to come from timers that fire
// while it is open.
TEST_F(StartTest, TheQtFileDialogOpensWhereItIsToldWithTheNameOffered) {
  ASSERT_TRUE(QDir(home_.path()).mkpath(QStringLiteral("shows")));
  WriteShow(Path("shows/A.LMR"), {});
  QtFileDialogService service(nullptr);
  FileDialogRequest req;
  req.title = "Save File";
  req.defaultExtension = "LMR";
  req.filter = "Lumora Dateien(*.LMR)|*.LMR";
  req.folder = Path("shows");
  req.fileName = "A.LMR";
  QString seenFolder, seenName;
  bool seen = false;
  QTimer poll;
  // Looks every 20 ms until a file dialog is visible, notes its folder and name, then rejects it,
  // which lets SaveFile return an empty path. The lambda writes to locals of the test, and poll is
  // declared after them, so it is destroyed first.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dlg = qobject_cast<QFileDialog*>(w);
      if (dlg == nullptr || !dlg->isVisible()) continue;
      seen = true;
      seenFolder = dlg->directory().absolutePath();
      // fileNameEdit is the object name of the line edit in Qt's own widget dialog. A native
      // dialog has no such child, and the name would stay empty.
      if (auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) seenName = edit->text();
      dlg->reject();
    }
  });
  poll.start(20);
  // A way out if the poll never sees a visible dialog: after 20 s any file dialog is rejected,
  // seen stays false and the test fails instead of hanging. The lambda captures nothing, so it
  // does no harm if it fires after the test has returned.
  QTimer::singleShot(20000, [] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* dlg = qobject_cast<QFileDialog*>(w)) dlg->reject();
    }
  });
  EXPECT_EQ(service.SaveFile(req), "");
  poll.stop();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seenFolder, QString::fromStdString(Path("shows")));
  EXPECT_EQ(seenName, QStringLiteral("A.LMR"));
}

TEST(Manual, EveryPageIsReachableAndTheStartPageKnowsEveryOption) {
  QDir docs(QStringLiteral(LUMORA_DOCS_DIR));
  const QStringList pages = docs.entryList({QStringLiteral("*.html")}, QDir::Files);
  ASSERT_FALSE(pages.isEmpty());
  QSet<QString> linked;
  for (const QString& page : pages) {
    QFile f(docs.filePath(page));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << page.toStdString();
    const QString text = QString::fromUtf8(f.readAll());
    // Takes only plain relative targets, as neither a colon nor a # may occur between the quotes.
    // Thus href="start.html" is checked and counted, while a web address, "#top" and
    // "start.html#top" are passed over. A page therefore needs at least one link without a
    // fragment to count as reachable.
    static const QRegularExpression ref(QStringLiteral("(?:href|src)=\"([^\"#:]+)\""));
    for (auto m = ref.globalMatch(text); m.hasNext();) {
      const QString target = m.next().captured(1);
      EXPECT_TRUE(docs.exists(target)) << page.toStdString() << " points to a missing " << target.toStdString();
      linked.insert(target);
    }
  }
  // Runs after all pages have been read, since a link to a page may stand in any of them.
  // index.html is exempt because it is where a reader enters.
  for (const QString& page : pages) {
    if (page != QLatin1String("index.html")) {
      EXPECT_TRUE(linked.contains(page)) << page.toStdString() << " is linked from nowhere";
    }
  }
  QFile start(docs.filePath(QStringLiteral("start.html")));
  ASSERT_TRUE(start.open(QIODevice::ReadOnly));
  const std::string page = start.readAll().toStdString();
  // An option has to appear in both places, so one that is added to this list must be described in
  // start.html and in the English help text.
  for (const char* option : {"--help", "--version", "--dump-grid", "--grab", "--grab-after", "--play", "--clock"}) {
    EXPECT_NE(page.find(option), std::string::npos) << option;
    EXPECT_NE(Lmr32HelpText(UiLanguage::English).find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace lumora::test
