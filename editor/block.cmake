# The block operations and the standard show generator (no Qt), then
# their dialogs and the Block Functions menu's wiring.
add_library(lumora_editor_blocks STATIC
  ${CMAKE_CURRENT_LIST_DIR}/block_ops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/block_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/standard_show.cpp)
target_link_libraries(lumora_editor_blocks PUBLIC lumora_show)
set_target_properties(lumora_editor_blocks PROPERTIES AUTOMOC OFF)

if(LUMORA_UI)
  add_library(lumora_editor_block_ui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/block_dialogs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/block_dialogs.h
    ${CMAKE_CURRENT_LIST_DIR}/block_menu.cpp
    ${CMAKE_CURRENT_LIST_DIR}/block_menu.h
    ${CMAKE_CURRENT_LIST_DIR}/standard_show_dialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/standard_show_dialog.h)
  target_link_libraries(lumora_editor_block_ui PUBLIC lumora_editor_blocks lumora_editor_grid Qt6::Widgets)
endif()
