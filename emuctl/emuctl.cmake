# The software controller: a Qt-free interpreter library that the tests link
# directly, and libemuctl.so, which wraps it in four C functions.
add_library(emuctl_core STATIC ${CMAKE_CURRENT_LIST_DIR}/soft_controller.cpp)
target_include_directories(emuctl_core PUBLIC ${CMAKE_SOURCE_DIR})
set_target_properties(emuctl_core PROPERTIES
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)

add_library(emuctl SHARED ${CMAKE_CURRENT_LIST_DIR}/emuctl.cpp)
target_include_directories(emuctl PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(emuctl PRIVATE emuctl_core)
set_target_properties(emuctl PROPERTIES
  OUTPUT_NAME emuctl
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON
  LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/emuctl.map)
# The version script is the second guard: whatever the toolchain or the
# sanitizers pull in stays local, only the four exports are global.
target_link_options(emuctl PRIVATE
  "LINKER:--version-script=${CMAKE_CURRENT_LIST_DIR}/emuctl.map"
  "LINKER:--no-undefined")
