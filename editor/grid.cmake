# MGrid, the cue list widget, and its model over the cue table.
if(LUMORA_UI)
  add_library(lumora_editor_grid STATIC
    ${CMAKE_CURRENT_LIST_DIR}/cue_grid_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cue_grid_model.h
    ${CMAKE_CURRENT_LIST_DIR}/cue_grid.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cue_grid.h)
  target_link_libraries(lumora_editor_grid PUBLIC lumora_show Qt6::Widgets)
endif()

# The grid's editing wired to its widgets: cell editor, keys, mouse, popups,
# slide bars, hint, cursor following.
if(LUMORA_UI)
  add_library(lumora_editor_ui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/grid_editing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/grid_editing.h)
  target_link_libraries(lumora_editor_ui PUBLIC lumora_editor_grid lumora_editor_rules Qt6::Widgets)
endif()
