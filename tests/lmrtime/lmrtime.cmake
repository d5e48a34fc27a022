lumora_gtest(lmrtime_core_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/timer_block_test.cpp ${CMAKE_CURRENT_LIST_DIR}/library_test.cpp
  LIBS lmrtime_core)

# The C ABI, from a C program that knows only lmrtime.h. LUMORA_HOME points
# at a folder without lumora.ini, so the bus is empty whatever the user's
# settings are.
add_executable(lmrtime_abi_test ${CMAKE_CURRENT_LIST_DIR}/abi_test.c)
target_link_libraries(lmrtime_abi_test PRIVATE lmrtime)
add_test(NAME lmrtime_abi COMMAND lmrtime_abi_test)
set_tests_properties(lmrtime_abi PROPERTIES
  ENVIRONMENT "LUMORA_HOME=${CMAKE_CURRENT_BINARY_DIR}/lmrtime_abi_home")

add_test(NAME lmrtime_exports
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/check_exports.sh ${CMAKE_NM} $<TARGET_FILE:lmrtime>)

lumora_gtest(lmrtime_card_path_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/card_path_test.cpp
  LIBS lmrtime_core lmrportio
  ENV LUMORA_VEXIO_DRV=${CMAKE_BINARY_DIR}/bin/VEXIO.DRV)
add_dependencies(lmrtime_card_path_test vexio_drv)
