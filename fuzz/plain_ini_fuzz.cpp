// lumora.ini is written by hand as often as by the program: any text must
// parse without harm.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/plain_ini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto ini = lumora::PlainIni::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  (void)ini.Value("VEXIO", "Backend");
  (void)ini.Value("General", "");
  return 0;
}
