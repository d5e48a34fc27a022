# lmrtool print draws with Qt's PDF writer, so it exists only where the
# Qt programs are built.
if(LUMORA_UI)
  target_sources(lmrtool PRIVATE ${CMAKE_CURRENT_LIST_DIR}/print_subcommand.cpp)
  target_link_libraries(lmrtool PRIVATE lumora_printing_canvas lumora_shell_core lumora_platform_posix)
endif()
