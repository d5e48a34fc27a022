# lumora-cadenz, the stand-in for cadenz AV on the session bus.
if(LUMORA_UI)
  add_executable(lumora-cadenz ${CMAKE_CURRENT_LIST_DIR}/cadenz_main.cpp)
  target_link_libraries(lumora-cadenz PRIVATE lumora_dde_dbus)
endif()
