# The cue list printout: page layout and drawing order (no Qt), the Qt
# canvas with the PDF writer, and the print command with its dialog.
add_library(lumora_printing STATIC ${CMAKE_CURRENT_LIST_DIR}/cue_list_print.cpp)
target_link_libraries(lumora_printing PUBLIC lumora_show)
set_target_properties(lumora_printing PROPERTIES AUTOMOC OFF)

if(LUMORA_UI)
  add_library(lumora_printing_canvas STATIC ${CMAKE_CURRENT_LIST_DIR}/painter_print_canvas.cpp)
  target_link_libraries(lumora_printing_canvas PUBLIC lumora_printing Qt6::Gui)
  set_target_properties(lumora_printing_canvas PROPERTIES AUTOMOC OFF)

  add_library(lumora_printing_ui STATIC ${CMAKE_CURRENT_LIST_DIR}/print_command.cpp)
  target_link_libraries(lumora_printing_ui PUBLIC lumora_printing_canvas Qt6::PrintSupport Qt6::Widgets)
  set_target_properties(lumora_printing_ui PROPERTIES AUTOMOC OFF)
endif()
