# The controller command language, the projector model and the command
# stream to the software controller: Qt-free core of the controller link.
add_library(lumora_controller STATIC
  ${CMAKE_CURRENT_LIST_DIR}/controller_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/projector_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/software_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prepare.cpp)
target_include_directories(lumora_controller PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(lumora_controller PUBLIC lumora_show)
set_target_properties(lumora_controller PROPERTIES AUTOMOC OFF)

# The software path's link to libemuctl; whoever uses EmuctlController links
# this (lmr32 links the library by name anyway).
if(TARGET emuctl)
  add_library(lumora_emuctl_controller INTERFACE)
  target_link_libraries(lumora_emuctl_controller INTERFACE lumora_controller emuctl)
endif()
