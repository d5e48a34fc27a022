# The link with cadenz AV: the items and the client operations, Qt-free.
add_library(lumora_dde STATIC ${CMAKE_CURRENT_LIST_DIR}/cadenz_link.cpp)
target_include_directories(lumora_dde PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(lumora_dde PUBLIC lumora_show)
set_target_properties(lumora_dde PROPERTIES AUTOMOC OFF)
