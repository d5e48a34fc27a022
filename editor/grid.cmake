# MGrid, the cue list widget, and its model over the cue table.
if(LUMORA_UI)
  add_library(lumora_editor_grid STATIC
    ${CMAKE_CURRENT_LIST_DIR}/cue_grid_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cue_grid_model.h
    ${CMAKE_CURRENT_LIST_DIR}/cue_grid.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cue_grid.h)
  target_link_libraries(lumora_editor_grid PUBLIC lumora_show Qt6::Widgets)
endif()
