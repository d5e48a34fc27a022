# The frame input of lmrtool decode, a library of its own so that the fuzz
# target reads frames exactly as the command does.
add_library(lumora_decode_input STATIC ${CMAKE_CURRENT_LIST_DIR}/decode_input.cpp)
target_include_directories(lumora_decode_input PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(lumora_decode_input PUBLIC lumora_frame_decoder)
set_target_properties(lumora_decode_input PROPERTIES AUTOMOC OFF)
cmake_language(DEFER CALL target_link_libraries lmrtool PRIVATE lumora_decode_input)
