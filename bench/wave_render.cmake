# The cost of WAVE play: the buffer handler per buffer, lmrtool render
# against a plain copy.
add_executable(wave_render ${CMAKE_CURRENT_LIST_DIR}/wave_render.cpp)
target_link_libraries(wave_render PRIVATE lumora_wave lumora_emuctl_controller)
add_dependencies(wave_render lmrtool)
