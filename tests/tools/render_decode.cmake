# lmrtool render and decode of sound files, run as processes.
lumora_gtest(lmrtool_render_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_decode_test.cpp
  LIBS emuctl_core lumora_show PkgConfig::LUMORA_SNDFILE
  LABELS tools e2e)
add_dependencies(lmrtool_render_tests lmrtool)
