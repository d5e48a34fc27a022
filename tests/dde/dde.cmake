lumora_gtest(cadenz_link_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cadenz_link_test.cpp
  LIBS lumora_dde)

if(LUMORA_UI)
  # On a private session bus of its own; lumora-cadenz and gdbus play the
  # other programs.
  add_executable(dde_bus_test ${CMAKE_CURRENT_LIST_DIR}/dde_bus_test.cpp)
  target_link_libraries(dde_bus_test PRIVATE lumora_dde_bus GTest::gtest)
  target_compile_definitions(dde_bus_test PRIVATE LUMORA_CADENZ_PATH="$<TARGET_FILE:lumora-cadenz>")
  add_dependencies(dde_bus_test lumora-cadenz)
  add_test(NAME dde_bus_test COMMAND dbus-run-session -- $<TARGET_FILE:dde_bus_test>)
  set_tests_properties(dde_bus_test PROPERTIES TIMEOUT 120 LABELS dbus)
endif()
