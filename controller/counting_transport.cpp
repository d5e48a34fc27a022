/*
 * Counts the non-NUL bytes and the CRs among them, and reports each write as taken.
 */
#include "controller/counting_transport.h"

namespace lumora {

bool CountingTransport::WriteBytes(const std::uint8_t* buffer, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (buffer[i] == 0) continue;
    ++bytes_;
    if (buffer[i] == '\r') ++commands_;
  }
  return true;
}

}  // namespace lumora
