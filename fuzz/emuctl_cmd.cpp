// Fuzzes the software controller with arbitrary command texts: whatever
// arrives, the state stays in range, and every frame it sends decodes back
// to the word it meant, with sound symbols and checksum.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "devices/frame_decoder.h"
#include "emuctl/soft_controller.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lumora::SoftControllerState s;
  // Commands are separated by newlines; up to a few hundred per input so
  // that the queue fills up and overflows.
  std::string_view in(reinterpret_cast<const char*>(data), size);
  while (!in.empty()) {
    const auto end = in.find('\n');
    lumora::InterpretCommand(s, in.substr(0, end));
    if (s.QueueCount > lumora::FrameQueueSize) std::abort();
    if (s.QueueWrite != (s.QueueRead + s.QueueCount) % lumora::FrameQueueSize) std::abort();
    if (s.NRate >= 200 || s.NRateCode > 100) std::abort();
    if (end == std::string_view::npos) break;
    in.remove_prefix(end + 1);
  }
  for (int i = 0; i < 200; ++i) {
    const lumora::FrameWord w = lumora::ApplyChecksum(lumora::TakeNextFrameWord(s));
    std::array<std::uint8_t, lumora::DataTrackFrameBytes> frame{};
    lumora::EncodeFrame(w, frame);
    const auto d = lumora::DecodeFrame(frame);
    if (d.Word != w || !d.SymbolsValid || !d.ChecksumValid) std::abort();
    if (s.IdleCycle >= static_cast<std::uint32_t>(lumora::IdleCycleLength)) std::abort();
  }
  return 0;
}
