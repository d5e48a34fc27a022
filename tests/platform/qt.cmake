if(LUMORA_UI)
  lumora_gtest(platform_qt_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/qt_platform_test.cpp
    LIBS lumora_platform_qt
    LABELS platform)
endif()
