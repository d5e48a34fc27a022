# The receiving side of the audio data track: 25-byte frames back to frame
# words, with their checks and a readable description.
add_library(lumora_frame_decoder STATIC ${CMAKE_CURRENT_LIST_DIR}/frame_decoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_track_reader.cpp)
target_include_directories(lumora_frame_decoder PUBLIC ${CMAKE_SOURCE_DIR})
