// An in-memory controller link for the tests: keeps every write apart, so
// a test sees the framing of each command, and counts flushes; and a link
// that writes to one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controller/controller_commands.h"
#include "controller/transport.h"

namespace lumora::test {

class RecordingTransport : public ControllerTransport {
 public:
  std::vector<std::string> writes;
  int flushes = 0;
  std::vector<std::string>* journal = nullptr;  // shared order of events, if set

  std::uint16_t TransmitQueueCount() override { return 0; }
  void FlushTransmit() override {
    ++flushes;
    writes.clear();
    if (journal) journal->push_back("flush");
  }
  bool WriteBytes(const std::uint8_t* buffer, std::size_t count) override {
    writes.emplace_back(reinterpret_cast<const char*>(buffer), count);
    if (journal) journal->push_back("write");
    return true;
  }
  std::uint16_t ReceiveQueueCount() override { return 0; }
  std::uint8_t ReadByte() override { return 0; }
  void FlushReceive() override {}
};

// A link with the projectors switched active whose writes a
// RecordingTransport keeps.
struct RecordedLink {
  RecordingTransport transport;
  ControllerLink link;
  RecordedLink() {
    link.Transport = &transport;
    link.ProjectorsActive = true;
  }
  RecordedLink(const RecordedLink&) = delete;
  RecordedLink& operator=(const RecordedLink&) = delete;
};

// A SendCommand frame: the text, CR, NUL up to 49 bytes.
inline std::string Frame(const std::string& text) {
  std::string f = text + '\r';
  f.resize(49, '\0');
  return f;
}

// A SendLine write: the text and one CR.
inline std::string Line(const std::string& text) { return text + '\r'; }

}  // namespace lumora::test
