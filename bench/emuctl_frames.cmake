# Cost of the software controller per audio buffer, and of decoding a frame.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(emuctl_frames ${CMAKE_CURRENT_LIST_DIR}/emuctl_frames.cpp)
  target_link_libraries(emuctl_frames PRIVATE emuctl lumora_frame_decoder benchmark::benchmark)
endif()
