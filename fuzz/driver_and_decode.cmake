# libFuzzer targets for the host's reader of VEXIO.DRV and for the frame
# input of lmrtool decode; the libraries they call are instrumented too.
target_compile_options(lumora_transport_select PRIVATE -fsanitize=fuzzer-no-link)
target_compile_options(lumora_decode_input PRIVATE -fsanitize=fuzzer-no-link)
add_executable(fuzz_vexio_driver_file ${CMAKE_CURRENT_LIST_DIR}/vexio_driver_file_fuzz.cpp)
target_link_libraries(fuzz_vexio_driver_file PRIVATE lumora_transport_select)
add_executable(fuzz_decode_frames ${CMAKE_CURRENT_LIST_DIR}/decode_frames_fuzz.cpp)
target_link_libraries(fuzz_decode_frames PRIVATE lumora_decode_input)
foreach(t fuzz_vexio_driver_file fuzz_decode_frames)
  target_compile_options(${t} PRIVATE -fsanitize=fuzzer)
  target_link_options(${t} PRIVATE -fsanitize=fuzzer)
endforeach()
