lumora_gtest(editing_rules_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/editing_rules_test.cpp
  LIBS lumora_editor_rules
  LABELS editor)
