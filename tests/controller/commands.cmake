lumora_gtest(controller_commands_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/controller_commands_test.cpp
  LIBS lumora_controller)
lumora_gtest(projector_model_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/projector_model_test.cpp
  LIBS lumora_controller)
lumora_gtest(software_stream_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/software_stream_test.cpp
  LIBS lumora_controller)
lumora_gtest(prepare_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/prepare_test.cpp
  LIBS lumora_controller)
# The round trip needs the software controller library.
if(TARGET emuctl)
  lumora_gtest(controller_round_trip_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/round_trip_test.cpp
    LIBS lumora_emuctl_controller)
endif()
