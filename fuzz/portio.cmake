# Fuzz targets of the port-I/O layer's parsers: lumora.ini and the card's
# driver download.
add_executable(plain_ini_fuzz ${CMAKE_CURRENT_LIST_DIR}/plain_ini_fuzz.cpp ${CMAKE_SOURCE_DIR}/platform/plain_ini.cpp)
add_executable(vexio_download_fuzz ${CMAKE_CURRENT_LIST_DIR}/vexio_download_fuzz.cpp)
foreach(t plain_ini_fuzz vexio_download_fuzz)
  target_compile_options(${t} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${t} PRIVATE -fsanitize=fuzzer,address,undefined)
endforeach()
