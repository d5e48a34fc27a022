/*
 * Drives BtnWaveSelectClick against scripted dialogs and message boxes and a real WavePlayer, with
 * sound files written fresh for each test. The Choose helper scripts the dialog's answer, then
 * makes the click; what comes back is the text for the name bar, or nullopt when nothing was
 * taken. The chosen path and the player's open file live in the fixture, so several choices in one
 * test build on each other.
 */
#include "playback/wave_choice.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include "platform/scripted_ui_services.h"
#include "tests/playback/wave_fixture.h"

namespace lumora {
namespace {

using testing::TempDir;

class WaveChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::WriteSound(dir / "good.wav", testing::NoiseSamples(4410)));
    ASSERT_TRUE(testing::WriteSound(dir / "good.flac", testing::NoiseSamples(4410), 2, 44100,
                                    SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    // A sound file in order except for its rate, whereas text.wav below is no sound at all: the
    // two are refused on different grounds.
    ASSERT_TRUE(testing::WriteSound(dir / "loud.wav", testing::NoiseSamples(4410), 2, 48000));
    testing::WriteAll(dir / "text.wav", {'h', 'e', 'l', 'l', 'o'});
  }
  std::optional<std::string> Choose(const std::string& path, bool play = false, UiLanguage lang = UiLanguage::English) {
    dialogs.Choose(path);
    WaveChoice c{play, lang, dialogs, messages, player, waveFileName};
    return BtnWaveSelectClick(c);
  }
  TempDir dir;
  ScriptedFileDialogService dialogs;
  ScriptedMessageBoxService messages;
  // Posted work runs at once, as there is no main loop here.
  WavePlayer player{[](std::function<void()> f) { f(); }};
  std::string waveFileName;
};

TEST_F(WaveChoiceTest, TheDialogAsksInTheUsersLanguageWithTheOldFilterFirst) {
  struct Case {
    UiLanguage lang;
    const char* title;
  };
  for (const Case& c : {Case{UiLanguage::German, "Wave-Datei auswählen"}, Case{UiLanguage::English, "Open wave File"},
                        Case{UiLanguage::Dutch, "Wave file kiezen"}}) {
    const FileDialogRequest r = WaveOpenDialogRequest(c.lang);
    EXPECT_EQ(r.title, c.title);
    EXPECT_EQ(r.defaultExtension, "WAV");
    EXPECT_EQ(r.filter.rfind("Wave-Files(*.WAV)|*.WAV|", 0), 0u) << r.filter;
    EXPECT_TRUE(r.mustExist);
  }
}

TEST_F(WaveChoiceTest, AGoodFileIsTakenWhateverItsContainer) {
  EXPECT_EQ(Choose(dir / "good.wav"), " good.wav");
  EXPECT_EQ(waveFileName, dir / "good.wav");
  EXPECT_EQ(Choose(dir / "good.flac"), " good.flac");
  EXPECT_EQ(waveFileName, dir / "good.flac");
  EXPECT_TRUE(player.File().IsOpen());
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(WaveChoiceTest, ARefusedFileKeepsThePreviousOne) {
  // Something has to be loaded first, so that each refusal can be seen to leave it alone.
  ASSERT_TRUE(Choose(dir / "good.wav"));
  struct Case {
    const char* file;
    const char* says;
  };
  for (const Case& c : {Case{"loud.wav", "The file loud.wav is 16-bit PCM, stereo, 48000 Hz."},
                        Case{"text.wav", "Error reading wave file\rtext.wav: "}}) {
    messages.Clear();
    EXPECT_EQ(Choose(dir / c.file), std::nullopt) << c.file;
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].kind, MsgKind::Error);
    EXPECT_EQ(messages.Shown()[0].text.rfind(c.says, 0), 0u) << messages.Shown()[0].text;
    EXPECT_EQ(waveFileName, dir / "good.wav");
    // loud.wav would read 48000 here, so this shows that the player too kept the old file.
    EXPECT_EQ(player.File().Format().Rate, 44100);
  }
}

TEST_F(WaveChoiceTest, NothingInPlayModeOrWhenCancelled) {
  EXPECT_EQ(Choose(dir / "good.wav", true), std::nullopt);
  EXPECT_TRUE(dialogs.Shown().empty()) << "no dialog in Play mode";
  // A fresh service drops the answer that the Play mode call left unused; the empty path then
  // stands for Cancel.
  dialogs = ScriptedFileDialogService{};
  EXPECT_EQ(Choose(""), std::nullopt);
  EXPECT_TRUE(waveFileName.empty());
  EXPECT_FALSE(player.File().IsOpen());
}

}  // namespace
}  // namespace lumora
