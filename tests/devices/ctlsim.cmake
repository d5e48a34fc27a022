lumora_gtest(ctlsim_core_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ctlsim_core_test.cpp
  LIBS lumora_ctlsim_core)
lumora_gtest(ctlsim_pty_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ctlsim_pty_test.cpp
  LIBS lumora_ctlsim_process lumora_pacing_run lumora_transport util)
add_dependencies(ctlsim_pty_test lumora-ctlsim)
lumora_gtest(ctlsim_card_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ctlsim_card_test.cpp
  LIBS lumora_pacing_run lumora_card_transport lumora_transport_select lumora_ctlsim_core
       lumora_ctlsim_process lmrportio)
add_dependencies(ctlsim_card_test vexio_drv lumora-ctlsim)
