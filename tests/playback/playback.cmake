lumora_gtest(playback_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/show_clock_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dispatch_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/projector_display_test.cpp
  LIBS lumora_playback)
