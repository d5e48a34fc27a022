# libFuzzer target for the software controller's command texts.
add_executable(fuzz_emuctl_cmd ${CMAKE_CURRENT_LIST_DIR}/emuctl_cmd.cpp)
target_compile_options(fuzz_emuctl_cmd PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_emuctl_cmd PRIVATE -fsanitize=fuzzer)
target_link_libraries(fuzz_emuctl_cmd PRIVATE emuctl_core lumora_frame_decoder)
