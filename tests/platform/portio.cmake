lumora_gtest(portio_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/portio_test.cpp
  LIBS lmrportio)

lumora_gtest(simulated_card_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/simulated_card_test.cpp
  LIBS lmrportio
  ENV LUMORA_VEXIO_DRV=${CMAKE_BINARY_DIR}/bin/VEXIO.DRV)
add_dependencies(simulated_card_test vexio_drv)
