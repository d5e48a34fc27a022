# liblmrtime.so: the 10 ms show clock and the VEXIO card driver, a C ABI
# of fourteen functions. The logic sits in a static core that the tests
# link directly, to drive ticks by hand.
add_library(lmrtime_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/timer_block.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tick_thread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/library.cpp)
target_link_libraries(lmrtime_core PUBLIC lmrportio Threads::Threads)
set_target_properties(lmrtime_core PROPERTIES
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

add_library(lmrtime SHARED ${CMAKE_CURRENT_LIST_DIR}/lmrtime_exports.cpp)
target_link_libraries(lmrtime PRIVATE lmrtime_core lmrportio)
set_target_properties(lmrtime PROPERTIES
  OUTPUT_NAME lmrtime
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON
  LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/lmrtime.map)
target_link_options(lmrtime PRIVATE
  -Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/lmrtime.map -Wl,--no-undefined)
