if(LUMORA_UI)
  add_executable(bench_grid_open ${CMAKE_CURRENT_LIST_DIR}/grid_open.cpp)
  target_link_libraries(bench_grid_open PRIVATE lumora_shell_ui lumora_ui_fakes)
endif()
