# The data-track decoder on frames the software controller makes, and on
# damaged ones.
lumora_gtest(frame_decoder_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_decoder_test.cpp
  LIBS lumora_frame_decoder emuctl_core)
