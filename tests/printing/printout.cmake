lumora_gtest(cue_list_print_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cue_list_print_test.cpp
  LIBS lumora_printing
  LABELS printing)

if(LUMORA_UI)
  # Runs the lmrtool binary and pdftotext.
  lumora_gtest(lmrtool_print_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/lmrtool_print_test.cpp
    LIBS lumora_show
    LABELS printing e2e)
  add_dependencies(lmrtool_print_test lmrtool)
endif()
