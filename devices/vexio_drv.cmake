# VEXIO.DRV for the simulated card, next to the programs in build/bin,
# where the tests and ./run find it.
add_executable(make_vexio_drv ${CMAKE_CURRENT_LIST_DIR}/make_vexio_drv.cpp)
set_target_properties(make_vexio_drv PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools-host)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/bin/VEXIO.DRV
  COMMAND make_vexio_drv ${CMAKE_BINARY_DIR}/bin/VEXIO.DRV
  DEPENDS make_vexio_drv
  COMMENT "Writing VEXIO.DRV for the simulated card")
add_custom_target(vexio_drv ALL DEPENDS ${CMAKE_BINARY_DIR}/bin/VEXIO.DRV)
