# Cost of the cue table, the show file and the grid texts at 2000 cues.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(bench_show_table ${CMAKE_CURRENT_LIST_DIR}/show_table.cpp)
  target_link_libraries(bench_show_table PRIVATE lumora_show benchmark::benchmark)
endif()
