// A real main window on the offscreen platform, with scripted dialogs and
// a private settings folder, for the UI tests of the shell.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/scripted_ui_services.h"
#include "shell/main_form.h"
#include "shell/shell_program.h"
#include "show/show_file.h"
#include "tests/show/temp_dir.h"

namespace lumora::test {

using testing::WriteShow;

inline QApplication& App() {
  static int argc = 1;
  static char arg0[] = "ui_test";
  static char* argv[] = {arg0, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Points COM1 and COM2 of the settings in the folder home at the given
// lines: lumora.ini holds only their [Ports] section.
inline void WritePorts(const QString& home, const std::string& com1, const std::string& com2) {
  QFile ini(home + QStringLiteral("/lumora.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ini.write(QByteArray("[Ports]\nCOM1=") + com1.c_str() + "\nCOM2=" + com2.c_str() + "\n");
}

// A cue of the given type and time with a comment.
inline CueRecord Cue(CueType type, std::int32_t time, std::uint16_t target, const char* comment = "") {
  CueRecord r = BlankCue();
  r.Type = static_cast<std::uint8_t>(type);
  r.Time = time;
  r.Target = target;
  for (std::size_t i = 0; i < CommentLength && comment[i] != '\0'; ++i) r.Comment[i] = comment[i];
  return r;
}

inline std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::vector<std::uint8_t> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  int c;
  while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<std::uint8_t>(c));
  std::fclose(f);
  return out;
}

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(home_.isValid());
    qputenv("LUMORA_HOME", home_.path().toUtf8());
    qputenv("LC_ALL", "en_GB.UTF-8");
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::current_path(home_.path().toStdString());
  }
  void TearDown() override {
    if (program_) {
      // Leave nothing for the next test: no question, no dialogs.
      program_->Table().SetModified(false);
      program_->Form().close();
      program_.reset();
    }
    std::filesystem::current_path(oldCwd_);
  }

  ShellProgram& Start(std::vector<std::string> args = {}) {
    ProgramSetup setup;
    setup.settingsFolder = home_.path();
    setup.arguments = std::move(args);
    setup.messages = &boxes_;
    setup.dialogs = &dialogs_;
    setup.printDialog = printDialog_;
    program_ = std::make_unique<ShellProgram>(state_, settings_, setup);
    program_->Start();
    program_->Form().show();
    QApplication::processEvents();
    return *program_;
  }

  std::string Path(const char* name) const {
    return (home_.path() + QLatin1Char('/') + QLatin1String(name)).toStdString();
  }

  QTemporaryDir home_;
  std::filesystem::path oldCwd_;
  ShellState state_;
  Settings settings_;
  ScriptedMessageBoxService boxes_;
  ScriptedFileDialogService dialogs_;
  PrintDialogService* printDialog_ = nullptr;  // nullptr: Qt's
  std::unique_ptr<ShellProgram> program_;
};

}  // namespace lumora::test
