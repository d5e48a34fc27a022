if(LUMORA_UI)
  lumora_gtest(ui_options_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_options_test.cpp
    LIBS lumora_shell_ui lumora_ui_fakes Qt6::Test
    LABELS ui
    ENV QT_QPA_PLATFORM=offscreen)
endif()
