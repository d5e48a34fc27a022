# Whole-file reading and crash-safe replacing on POSIX; no Qt.
add_library(lumora_durable_file STATIC ${CMAKE_CURRENT_LIST_DIR}/durable_file.cpp)
target_include_directories(lumora_durable_file PUBLIC ${CMAKE_SOURCE_DIR})
set_target_properties(lumora_durable_file PROPERTIES AUTOMOC OFF)
