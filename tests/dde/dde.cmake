lumora_gtest(cadenz_link_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cadenz_link_test.cpp
  LIBS lumora_dde)
