# WAVE play: the data track in the buffers, the player and its outputs.
lumora_gtest(wave_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/data_track_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/wave_player_test.cpp
  LIBS lumora_wave lumora_frame_decoder emuctl_core
  LABELS playback)

# The sound-server output against a PulseAudio of the test's own.
lumora_gtest(pulse_output_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pulse_output_test.cpp
  LIBS lumora_wave emuctl_core
  LABELS playback e2e)
