# The show document: cue record and table, show times and their texts,
# show and block files, the configuration file. No Qt.
add_library(lumora_show STATIC
  ${CMAKE_CURRENT_LIST_DIR}/cue_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cue_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/show_time.cpp
  ${CMAKE_CURRENT_LIST_DIR}/charset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/show_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/config.cpp)
target_include_directories(lumora_show PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(lumora_show PUBLIC lumora_durable_file)
set_target_properties(lumora_show PROPERTIES AUTOMOC OFF)
