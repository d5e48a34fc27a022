# The transports to the show controller, paced sending of cues and the
# parser of the controller's replies.
add_library(lumora_transport STATIC
  ${CMAKE_CURRENT_LIST_DIR}/serial_transport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/paced_send.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hardware_identity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/replies.cpp)
target_include_directories(lumora_transport PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(lumora_transport PUBLIC lumora_controller lumora_serial)

# The card's side needs liblmrtime, so it has a library of its own.
add_library(lumora_card_transport STATIC ${CMAKE_CURRENT_LIST_DIR}/card_transport.cpp)
target_include_directories(lumora_card_transport PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(lumora_card_transport PUBLIC lumora_transport lmrtime)
