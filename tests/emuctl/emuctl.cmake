# The software controller: its interpreter directly, libemuctl.so through its
# C functions (from C++ and C), its export table, and a caller in Python.
lumora_gtest(emuctl_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/soft_controller_test.cpp
  LIBS emuctl_core)

lumora_gtest(emuctl_abi_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/emuctl_abi_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/emuctl_from_c.c
  LIBS emuctl)

add_test(NAME emuctl_exports
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/check_exports.sh $<TARGET_FILE:emuctl>)

find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME emuctl_ctypes
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/emuctl_ctypes.py $<TARGET_FILE:emuctl>)
endif()
