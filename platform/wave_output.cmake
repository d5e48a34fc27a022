# The wave outputs: the sound server (libpulse), an ALSA hw: device and a
# file; no Qt.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LUMORA_PULSE REQUIRED IMPORTED_TARGET libpulse)
pkg_check_modules(LUMORA_ALSA REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(LUMORA_SNDFILE REQUIRED IMPORTED_TARGET GLOBAL sndfile)
add_library(lumora_wave_output STATIC
  ${CMAKE_CURRENT_LIST_DIR}/wave_byte_queue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_output_pulse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_output_alsa.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_output_file.cpp)
target_include_directories(lumora_wave_output PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(lumora_wave_output PUBLIC PkgConfig::LUMORA_SNDFILE Threads::Threads
  PRIVATE PkgConfig::LUMORA_PULSE PkgConfig::LUMORA_ALSA)
set_target_properties(lumora_wave_output PROPERTIES AUTOMOC OFF)
