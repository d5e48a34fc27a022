lumora_gtest(controller_dialogs_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/timecode_format_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/preview_test.cpp
  LIBS lumora_controller_dialogs)
