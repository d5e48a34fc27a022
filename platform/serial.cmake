# The serial line to the show controller (termios, a writer thread that
# drains the transmit queue at the line's rate) and the COMn device map.
add_library(lumora_serial STATIC
  ${CMAKE_CURRENT_LIST_DIR}/serial_port.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serial_ports_config.cpp)
target_include_directories(lumora_serial PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(lumora_serial PUBLIC lmrportio Threads::Threads)
