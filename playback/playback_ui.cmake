# Playback on lmr32's main window (Qt Widgets), apart from the Qt-free
# engine.
if(LUMORA_UI)
  add_library(lumora_playback_ui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/playback_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/playback_window.h
    ${CMAKE_CURRENT_LIST_DIR}/program_playback.cpp)
  target_link_libraries(lumora_playback_ui PUBLIC lumora_playback_lmrtime lumora_shell_ui Qt6::Widgets)
endif()
