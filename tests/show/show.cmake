lumora_gtest(show_core_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cue_record_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/cue_table_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/show_time_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/grid_text_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/charset_test.cpp
  LIBS lumora_show
  LABELS show)

lumora_gtest(show_file_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/show_file_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/config_test.cpp
  LIBS lumora_show
  LABELS show)

# Runs the lmrtool binary itself, so it has to be built first.
lumora_gtest(lmrtool_show_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lmrtool_show_test.cpp
  LABELS show e2e)
add_dependencies(lmrtool_show_tests lmrtool)
