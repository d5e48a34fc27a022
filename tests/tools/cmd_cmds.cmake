# lmrtool cmds run as a program on show files the test writes.
lumora_gtest(lmrtool_cmds_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cmd_cmds_test.cpp)
target_compile_definitions(lmrtool_cmds_test PRIVATE LMRTOOL_PATH="$<TARGET_FILE:lmrtool>")
add_dependencies(lmrtool_cmds_test lmrtool)
