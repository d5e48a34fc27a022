# The port-I/O layer: one shared library, so that lmr32 and liblmrtime.so
# reach the same bus and the same simulated card. Qt-free.
add_library(lmrportio SHARED
  ${CMAKE_CURRENT_LIST_DIR}/portio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plain_ini.cpp
  ${CMAKE_CURRENT_LIST_DIR}/simulated_vexio_card.cpp)
target_link_libraries(lmrportio PUBLIC Threads::Threads)
