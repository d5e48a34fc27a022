# libFuzzer targets for the show/block file and LUMORA.CFG readers; built
# only with -DLUMORA_FUZZ=ON and clang.
target_compile_options(lumora_show PRIVATE -fsanitize=fuzzer-no-link)
target_compile_options(lumora_durable_file PRIVATE -fsanitize=fuzzer-no-link)
foreach(target show_file config)
  add_executable(fuzz_${target} ${CMAKE_CURRENT_LIST_DIR}/${target}_fuzz.cpp)
  target_compile_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_${target} PRIVATE lumora_show)
endforeach()
