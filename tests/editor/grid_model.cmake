if(LUMORA_UI)
  lumora_gtest(grid_model_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/grid_model_test.cpp
    LIBS lumora_editor_grid Qt6::Test
    LABELS ui
    ENV QT_QPA_PLATFORM=offscreen)
endif()
