# The editing rules of the grid (cells, keys, mouse, slide bars, hints) and
# the projectors and clock following the cursor; free of Qt.
add_library(lumora_editor_rules STATIC
  ${CMAKE_CURRENT_LIST_DIR}/cell_editing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cell_editing.h
  ${CMAKE_CURRENT_LIST_DIR}/grid_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_commands.h
  ${CMAKE_CURRENT_LIST_DIR}/cursor_follow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cursor_follow.h)
target_link_libraries(lumora_editor_rules PUBLIC lumora_show lumora_controller)
set_target_properties(lumora_editor_rules PROPERTIES AUTOMOC OFF)
