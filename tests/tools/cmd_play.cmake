# lmrtool play as a program against the stand-in controller on a pty.
lumora_gtest(lmrtool_play_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/play_e2e_test.cpp
  LIBS lumora_controller lumora_ctlsim_process lumora_show)
target_compile_definitions(lmrtool_play_test PRIVATE LMRTOOL_PATH="$<TARGET_FILE:lmrtool>")
add_dependencies(lmrtool_play_test lmrtool lumora-ctlsim)
