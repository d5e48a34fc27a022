lumora_gtest(show_save_safety_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_safety_test.cpp
  LIBS lumora_show
  LABELS show)
