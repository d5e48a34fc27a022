# The Play-mode dispatch against a real transport and the reading of the
# controller stand-in's log: used by the pacing benchmark and the tests.
add_library(lumora_pacing_run STATIC ${CMAKE_CURRENT_LIST_DIR}/pacing_run.cpp)
target_include_directories(lumora_pacing_run PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(lumora_pacing_run PUBLIC lumora_transport lmrtime)
