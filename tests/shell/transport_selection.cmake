lumora_gtest(transport_selection_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/transport_selection_test.cpp
  LIBS lumora_transport_select util)
add_dependencies(transport_selection_test vexio_drv)
