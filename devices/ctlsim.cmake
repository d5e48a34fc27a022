# lumora-ctlsim, the stand-in show controller. Its logic lives in a Qt-free
# library so that the simulated VEXIO card can host one in its process.
add_library(lumora_ctlsim_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ctlsim_core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ctlsim_runner.cpp)
target_include_directories(lumora_ctlsim_core PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(lumora_ctlsim_core PUBLIC Threads::Threads)

add_executable(lumora-ctlsim ${CMAKE_CURRENT_LIST_DIR}/ctlsim_main.cpp)
target_link_libraries(lumora-ctlsim PRIVATE lumora_ctlsim_core util)

# Starting lumora-ctlsim as a child process, for tests and benchmarks.
add_library(lumora_ctlsim_process STATIC ${CMAKE_CURRENT_LIST_DIR}/ctlsim_process.cpp)
target_include_directories(lumora_ctlsim_process PUBLIC ${CMAKE_SOURCE_DIR})
add_dependencies(lumora_ctlsim_process lumora-ctlsim)
target_compile_definitions(lumora-ctlsim PRIVATE LUMORA_VERSION="${PROJECT_VERSION}")
