if(LUMORA_UI)
  lumora_gtest(ui_shell_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_main_window_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ui_file_commands_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ui_processes_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ui_grid_dump_test.cpp
    LIBS lumora_shell_ui lumora_shell_transport lumora_ui_fakes Qt6::Test
    LABELS ui
    ENV QT_QPA_PLATFORM=offscreen)
  target_compile_definitions(ui_shell_test PRIVATE LMR32_PATH="$<TARGET_FILE:lmr32>"
                                                   LMRTOOL_PATH="$<TARGET_FILE:lmrtool>")
  add_dependencies(ui_shell_test lmr32 lmrtool)

  lumora_gtest(shell_core_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_core_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/startup_order_test.cpp
    LIBS lumora_shell_core lumora_platform_posix
    LABELS shell)
endif()
