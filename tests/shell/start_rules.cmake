# lmr32's command line, the placement rule and the diagnostic messages (no Qt).
lumora_gtest(shell_start_rules_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/start_rules_test.cpp
  LIBS lumora_shell_core
  LABELS shell)
