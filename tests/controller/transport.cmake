lumora_gtest(transport_pacing_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/transport_pacing_test.cpp
  LIBS lumora_transport)
lumora_gtest(transport_replies_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/transport_replies_test.cpp
  LIBS lumora_transport)
lumora_gtest(transport_serial_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/transport_serial_test.cpp
  LIBS lumora_transport util)
