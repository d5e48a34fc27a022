# Timecode formatting and the preview: the dialogs' logic, Qt-free.
add_library(lumora_controller_dialogs STATIC
  ${CMAKE_CURRENT_LIST_DIR}/timecode_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preview.cpp)
target_include_directories(lumora_controller_dialogs PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(lumora_controller_dialogs PUBLIC lumora_controller)
set_target_properties(lumora_controller_dialogs PROPERTIES AUTOMOC OFF)
