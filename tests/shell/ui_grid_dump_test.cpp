// lmr32's grid shows exactly what `lmrtool dump` prints for the same show.
#include <QProcess>

#include "tests/shell/ui_fixture.h"

namespace lumora::test {
namespace {

using GridDumpTest = UiTest;

QByteArray RunTool(const QString& program, const QStringList& args, const QString& home, int* exitCode) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LUMORA_HOME"), home);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  p.setProcessEnvironment(env);
  p.start(program, args);
  if (!p.waitForFinished(60000)) {
    p.kill();
    *exitCode = -1;
    return {};
  }
  *exitCode = p.exitCode();
  return p.readAllStandardOutput();
}

TEST_F(GridDumpTest, TheGridOfLmr32IsWhatLmrtoolDumpPrints) {
  std::vector<CueRecord> cues;
  // Every type, marks, a gap of 100 s or more, comments with umlauts and a
  // NUL, a type beyond the tables: whatever the grid shows must match.
  for (int i = 0; i < 40; ++i) {
    CueRecord r = Cue(static_cast<CueType>(i % 17), 7301 + 37 * i + (i == 20 ? 2500 : 0),
                      static_cast<std::uint16_t>(0x1111u * (i % 5) + (i % 4)), "Bild \xE4\xF6\xFC");
    r.Param = static_cast<std::uint8_t>(i * 7 % 201);
    r.Level = static_cast<std::uint8_t>(i % 12);
    r.Flags = static_cast<std::uint8_t>(i % 8);
    if (i == 5) r.Comment[3] = '\0';
    cues.push_back(r);
  }
  std::string show = Path("dump me.LMR");
  WriteShow(show, cues);
  int rcGrid = 0, rcDump = 0;
  QByteArray grid = RunTool(QStringLiteral(LMR32_PATH), {QStringLiteral("--dump-grid"), QString::fromStdString(show)},
                            home_.path(), &rcGrid);
  QByteArray dump = RunTool(QStringLiteral(LMRTOOL_PATH), {QStringLiteral("dump"), QString::fromStdString(show)},
                            home_.path(), &rcDump);
  ASSERT_EQ(rcDump, 0) << "lmrtool dump failed";
  ASSERT_EQ(rcGrid, 0);
  EXPECT_EQ(grid.count('\n'), 42);  // 40 cues, the entry row, the count
  EXPECT_TRUE(grid.endsWith("[0040]\n"));
  EXPECT_EQ(grid.toStdString(), dump.toStdString());
}

}  // namespace
}  // namespace lumora::test
