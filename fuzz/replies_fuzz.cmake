# libFuzzer targets for the controller's replies and for the commands the
# controller stand-in takes; built only with -DLUMORA_FUZZ=ON and clang.
# The libraries are instrumented too, so that the fuzzer sees their paths.
target_compile_options(lumora_transport PRIVATE -fsanitize=fuzzer-no-link)
target_compile_options(lumora_ctlsim_core PRIVATE -fsanitize=fuzzer-no-link)
add_executable(fuzz_replies ${CMAKE_CURRENT_LIST_DIR}/replies_fuzz.cpp)
target_link_libraries(fuzz_replies PRIVATE lumora_transport)
add_executable(fuzz_ctlsim_commands ${CMAKE_CURRENT_LIST_DIR}/ctlsim_commands_fuzz.cpp)
target_link_libraries(fuzz_ctlsim_commands PRIVATE lumora_ctlsim_core)
foreach(t fuzz_replies fuzz_ctlsim_commands)
  target_compile_options(${t} PRIVATE -fsanitize=fuzzer)
  target_link_options(${t} PRIVATE -fsanitize=fuzzer)
endforeach()
