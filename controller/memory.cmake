# The controller's show memory: directory, packed records, upload lines
# and the acknowledged exchange over the transport. Qt-free.
add_library(lumora_memory STATIC
  ${CMAKE_CURRENT_LIST_DIR}/memory_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/memory_exchange.cpp)
target_include_directories(lumora_memory PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(lumora_memory PUBLIC lumora_controller)
set_target_properties(lumora_memory PROPERTIES AUTOMOC OFF)
