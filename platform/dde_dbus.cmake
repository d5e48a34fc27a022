# DDE conversations on the session D-Bus.
if(LUMORA_UI)
  add_library(lumora_dde_dbus STATIC
    ${CMAKE_CURRENT_LIST_DIR}/dde_dbus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dde_dbus.h)
  target_include_directories(lumora_dde_dbus PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(lumora_dde_dbus PUBLIC Qt6::DBus Qt6::Core)
endif()
