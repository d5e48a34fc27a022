// lmrtool cmds: the controller byte stream that stepping through a show
// produces with the projectors active. It starts from the state the program
// has at start (a zero mirror), resyncs to the first cue asked for and then
// sends cue by cue, exactly as the program would. Each write of the
// framing stands on a line of its own, readable, or with --raw the bytes
// themselves go to stdout.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/ui_language.h"
#include "controller/controller_commands.h"
#include "controller/cue_span.h"
#include "platform/locale_language.h"
#include "show/show_file.h"
#include "tools/subcommand.h"

namespace lumora::tool {
namespace {

// Printable characters as they are; CR and runs of NUL named, so that the
// framing of every write can be read off the line.
std::string Readable(const std::uint8_t* bytes, std::size_t count) {
  std::string out;
  std::size_t i = 0;
  while (i < count) {
    std::uint8_t b = bytes[i];
    if (b == 0) {
      std::size_t run = 0;
      while (i < count && bytes[i] == 0) ++run, ++i;
      out += "<NUL*" + std::to_string(run) + ">";
      continue;
    }
    if (b == '\r') {
      out += "<CR>";
    } else if (b >= 0x20 && b < 0x7F && b != '<') {
      out += static_cast<char>(b);
    } else {
      out += "<x" + Hex(b, 2) + ">";
    }
    ++i;
  }
  return out;
}

// A transport that puts every write on stdout.
class StdoutTransport : public ControllerTransport {
 public:
  explicit StdoutTransport(bool raw) : raw_(raw) {}
  std::uint16_t TransmitQueueCount() override { return 0; }
  void FlushTransmit() override {}
  bool WriteBytes(const std::uint8_t* buffer, std::size_t count) override {
    if (raw_) {
      return std::fwrite(buffer, 1, count, stdout) == count;
    }
    std::string line = Readable(buffer, count) + "\n";
    return std::fwrite(line.data(), 1, line.size(), stdout) == line.size();
  }
  std::uint16_t ReceiveQueueCount() override { return 0; }
  std::uint8_t ReadByte() override { return 0; }
  void FlushReceive() override {}

 private:
  bool raw_;
};

std::optional<unsigned long> CueNumber(const std::string& text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return std::stoul(text);
}

// Exit codes: 2 for a wrong call, 1 for a file that cannot be used.
int Fail(UiLanguage lang, const std::string& de, const std::string& en, const std::string& nl, int code = 2) {
  std::cerr << "lmrtool cmds: " << PickText(lang, de.c_str(), en.c_str(), nl.c_str()) << "\n";
  return code;
}

int Run(const std::vector<std::string>& args) {
  const UiLanguage lang = UiLanguageFromEnvironment();
  bool raw = false;
  std::vector<std::string> positional;
  for (const auto& a : args) {
    if (a == "--raw") {
      raw = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return Fail(lang, "unbekannte Option '" + a + "'", "unknown option '" + a + "'", "onbekende optie '" + a + "'");
    } else {
      positional.push_back(a);
    }
  }
  if (positional.empty() || positional.size() > 3) {
    return Fail(lang, "Aufruf: lmrtool cmds [--raw] SHOW [VON [BIS]]", "usage: lmrtool cmds [--raw] SHOW [FROM [TO]]",
                "gebruik: lmrtool cmds [--raw] SHOW [VAN [TOT]]");
  }

  const std::string& path = positional[0];
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    return Fail(lang, "Datei " + path + " nicht gefunden", "file " + path + " not found",
                "bestand " + path + " niet gevonden", 1);
  }
  CueTable table;
  ShowDocument doc;
  if (!LoadFile(doc, table, path)) {
    std::cerr << "lmrtool cmds: " << path << ": " << NoShowFileText << "\n";
    return 1;
  }
  const std::uint16_t count = table.CueCount();
  const auto cues = CueSpan(table);

  unsigned long from = 0;
  unsigned long to = count == 0 ? 0 : count - 1u;
  if (positional.size() >= 2) {
    auto n = CueNumber(positional[1]);
    if (!n || *n > count) {
      std::string range = "0.." + std::to_string(count);
      return Fail(lang, "VON muss eine Zeilennummer " + range + " sein", "FROM must be a line number " + range,
                  "VAN moet een regelnummer " + range + " zijn");
    }
    from = *n;
  }
  if (positional.size() == 3) {
    auto n = CueNumber(positional[2]);
    if (!n) {
      return Fail(lang, "BIS muss eine Zeilennummer sein", "TO must be a line number", "TOT moet een regelnummer zijn");
    }
    to = *n;
  }

  StdoutTransport transport(raw);
  ControllerLink link;  // zero mirror, as at program start
  link.Transport = &transport;
  link.ProjectorsActive = true;
  ResyncController(link, cues, count, static_cast<std::uint16_t>(from));
  for (unsigned long n = from; n <= to && n < count; ++n) {
    SendCue(link, cues, count, static_cast<std::uint16_t>(n));
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    return Fail(lang, "Ausgabe fehlgeschlagen", "writing the output failed", "schrijven van de uitvoer mislukt", 1);
  }
  return 0;
}

const Register Cmds({
    "cmds",
    "the controller commands that stepping through a show sends",
    "Usage: lmrtool cmds [--raw] SHOW [FROM [TO]]\n"
    "Prints the bytes the program sends to the show controller when the\n"
    "projectors are active and the show is stepped through: first the resync\n"
    "to line FROM from the state at program start, then every cue from line\n"
    "FROM to line TO (lines count from 0; default: the whole show).\n"
    "Each write stands on a line of its own; <CR> is a carriage return,\n"
    "<NUL*n> a run of n NUL bytes, <xHH> any other byte that is not printable.\n"
    "  --raw  write exactly the bytes to stdout instead\n",
    Run,
});

}  // namespace
}  // namespace lumora::tool
