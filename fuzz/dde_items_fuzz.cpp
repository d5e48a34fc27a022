// The items cadenz AV (or anyone on the session bus) pokes into ours: any
// item names and texts, in any order, with any clock source. The clock is
// only ever set within the show's day, a refused poke says why, and an
// item hands back what was poked into it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dde/cadenz_link.h"

namespace {

using namespace lumora;

class FuzzHost final : public CadenzHost {
 public:
  std::uint8_t source = 0;
  std::int64_t now = 0;
  std::uint8_t ClockSource() override { return source; }
  bool EditMode() override { return true; }
  void SetClock(ShowTime t) override {
    if (t < 0 || t > MaxShowTime) std::abort();
  }
  void SetCounter(std::int32_t counter) override {
    if (counter < 0 || counter > MaxShowTime * 5) std::abort();
  }
  void ShowClockNow() override {}
  void ShowNotice(const std::string& text) override {
    if (text.empty()) std::abort();
  }
  void SetCadenzPanelVisible(bool) override {}
  void PressPlay() override {}
  void PressEdit() override {}
  std::int64_t NowMs() override { return now; }
};

// cadenz AV answers its Freq with the text the input chose.
class FuzzConversation final : public CadenzConversation {
 public:
  std::string freq;
  bool Open(std::string& f) override {
    f = freq;
    return !freq.empty();
  }
  void Close() override {}
  void Poke(const std::string&, const std::string&) override {}
};

}  // namespace

// One poke a line, "ITEM=TEXT"; the first byte chooses the clock source and
// the time, the first line the frequency cadenz AV answers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  FuzzHost host;
  host.source = data[0] & 3;
  host.now = static_cast<std::int64_t>(data[0]) << 24;
  FuzzConversation conversation;
  std::int32_t frequency = DefaultCadenzFrequency;
  const UiLanguage languages[] = {UiLanguage::German, UiLanguage::English, UiLanguage::Dutch};
  CadenzLink link(host, conversation, frequency, languages[data[0] % 3]);
  std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
  bool first = true;
  while (!in.empty()) {
    const std::size_t end = in.find('\n');
    const std::string_view line = in.substr(0, end);
    in.remove_prefix(end == std::string_view::npos ? in.size() : end + 1);
    if (first) {
      conversation.freq = std::string(line);
      first = false;
      continue;
    }
    const std::size_t eq = line.find('=');
    const std::string item(line.substr(0, eq));
    const std::string text(eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1));
    std::string error;
    const PokeOutcome outcome = link.Poke(item, text, &error);
    if (outcome != PokeOutcome::Done && error.empty()) std::abort();
    const auto held = link.Request(item);
    if (outcome == PokeOutcome::UnknownItem) {
      if (held) std::abort();
    } else if (!held || *held != (item == "Freq" ? std::to_string(frequency) : text)) {
      std::abort();
    }
  }
  return 0;
}
