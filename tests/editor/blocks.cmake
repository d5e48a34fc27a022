lumora_gtest(block_ops_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/block_ops_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/standard_show_test.cpp
  LIBS lumora_editor_blocks
  LABELS editor)
