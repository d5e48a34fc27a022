if(LUMORA_UI)
  # lmr32 at its start and against other users: the command line, the
  # diagnostic run, signals during start-up's boxes, the placement kept in
  # lumora.ini, the single-instance socket and where the file dialogs start.
  lumora_gtest(ui_start_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_start_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/single_instance_users_test.cpp
    LIBS lumora_shell_ui lumora_shell_transport lumora_ui_fakes Qt6::Test
    LABELS ui
    ENV QT_QPA_PLATFORM=offscreen)
  target_compile_definitions(ui_start_test PRIVATE LMR32_PATH="$<TARGET_FILE:lmr32>"
                                                   LUMORA_VERSION="${PROJECT_VERSION}"
                                                   LUMORA_DOCS_DIR="${CMAKE_SOURCE_DIR}/docs")
  add_dependencies(ui_start_test lmr32)
endif()
