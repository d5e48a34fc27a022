# The link with cadenz AV: the items and the client operations, Qt-free.
add_library(lumora_dde STATIC ${CMAKE_CURRENT_LIST_DIR}/cadenz_link.cpp)
target_include_directories(lumora_dde PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(lumora_dde PUBLIC lumora_show)
set_target_properties(lumora_dde PROPERTIES AUTOMOC OFF)

# The link and the scripting interface on the session bus.
if(LUMORA_UI)
  add_library(lumora_dde_bus STATIC
    ${CMAKE_CURRENT_LIST_DIR}/cadenz_dbus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cadenz_dbus.h
    ${CMAKE_CURRENT_LIST_DIR}/lumora_script.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lumora_script.h)
  target_link_libraries(lumora_dde_bus PUBLIC lumora_dde lumora_dde_dbus)
endif()
