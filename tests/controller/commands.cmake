lumora_gtest(controller_commands_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/controller_commands_test.cpp
  LIBS lumora_controller)
