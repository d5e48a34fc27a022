lumora_gtest(memory_image_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/memory_image_test.cpp
  LIBS lumora_memory)
lumora_gtest(memory_pty_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/memory_pty_test.cpp
  LIBS lumora_memory lumora_transport lumora_ctlsim_process)
add_dependencies(memory_pty_test lumora-ctlsim)
