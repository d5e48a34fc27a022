if(LUMORA_UI)
  lumora_gtest(ui_block_menu_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_block_menu_test.cpp
    LIBS lumora_shell_ui lumora_ui_fakes Qt6::Test
    LABELS ui
    ENV QT_QPA_PLATFORM=offscreen)
  target_compile_definitions(ui_block_menu_test PRIVATE LMRTOOL_PATH="$<TARGET_FILE:lmrtool>")
  add_dependencies(ui_block_menu_test lmrtool)
endif()
