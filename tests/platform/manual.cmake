if(LUMORA_UI)
  lumora_gtest(manual_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/manual_test.cpp
    LIBS lumora_platform_qt Qt6::Widgets
    LABELS platform
    ENV QT_QPA_PLATFORM=offscreen)
  target_compile_definitions(manual_test PRIVATE MANUAL_SOURCE="${CMAKE_SOURCE_DIR}/docs")
endif()
