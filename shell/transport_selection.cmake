# The choice of the transport to the controller at start-up and its close
# at shutdown; Qt-free.
add_library(lumora_transport_select STATIC ${CMAKE_CURRENT_LIST_DIR}/transport_selection.cpp)
target_include_directories(lumora_transport_select PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(lumora_transport_select PUBLIC lumora_card_transport lumora_serial lmrportio lumora_show)
