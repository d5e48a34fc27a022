# libFuzzer target for the software controller's command texts. The
# interpreter and the decoder it checks against are instrumented too, so
# that the fuzzer sees their paths and not only this file's.
target_compile_options(emuctl_core PRIVATE -fsanitize=fuzzer-no-link)
target_compile_options(lumora_frame_decoder PRIVATE -fsanitize=fuzzer-no-link)
add_executable(fuzz_emuctl_cmd ${CMAKE_CURRENT_LIST_DIR}/emuctl_cmd.cpp)
target_compile_options(fuzz_emuctl_cmd PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_emuctl_cmd PRIVATE -fsanitize=fuzzer)
target_link_libraries(fuzz_emuctl_cmd PRIVATE emuctl_core lumora_frame_decoder)
