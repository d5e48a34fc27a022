# WAVE play: the wave file, the player, the data track in the sound and the
# texts it shows; Qt-free.
add_library(lumora_wave STATIC
  ${CMAKE_CURRENT_LIST_DIR}/wave_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_player.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_track.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_playback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_texts.cpp)
target_include_directories(lumora_wave PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(lumora_wave PUBLIC lumora_controller lumora_wave_output lumora_show)
set_target_properties(lumora_wave PROPERTIES AUTOMOC OFF)
