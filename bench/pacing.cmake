# Lateness of paced cue commands over the serial line and the simulated
# card; prints its figures.
add_executable(pacing_bench ${CMAKE_CURRENT_LIST_DIR}/pacing_bench.cpp)
target_link_libraries(pacing_bench PRIVATE lumora_pacing_run lumora_card_transport lumora_transport_select
                      lumora_ctlsim_core lumora_ctlsim_process lmrportio)
add_dependencies(pacing_bench lumora-ctlsim vexio_drv)
