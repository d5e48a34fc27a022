# The playback engine: show clock, modes, dispatch and the projector
# display; Qt-free. lumora_playback_lmrtime adds the clock of liblmrtime.
add_library(lumora_playback STATIC
  ${CMAKE_CURRENT_LIST_DIR}/show_clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/projector_display.cpp
  ${CMAKE_CURRENT_LIST_DIR}/playback_engine.cpp)
target_include_directories(lumora_playback PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(lumora_playback PUBLIC lumora_transport lumora_controller lumora_show)
set_target_properties(lumora_playback PROPERTIES AUTOMOC OFF)

add_library(lumora_playback_lmrtime STATIC ${CMAKE_CURRENT_LIST_DIR}/lmrtime_counter.cpp)
target_include_directories(lumora_playback_lmrtime PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(lumora_playback_lmrtime PUBLIC lumora_playback lmrtime)
set_target_properties(lumora_playback_lmrtime PROPERTIES AUTOMOC OFF)
