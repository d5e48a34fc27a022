# lmrtool: the dispatcher plus one cmd_*.cpp per subcommand. A subcommand
# that needs a core library adds it with target_link_libraries(lmrtool ...)
# in a fragment of its own (tools/cmd_NAME.cmake).
file(GLOB lmrtool_commands CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/cmd_*.cpp)
add_executable(lmrtool lmrtool.cpp ${lmrtool_commands})
target_compile_definitions(lmrtool PRIVATE LUMORA_VERSION="${PROJECT_VERSION}")
