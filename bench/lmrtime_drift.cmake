add_executable(lmrtime_drift ${CMAKE_CURRENT_LIST_DIR}/lmrtime_drift.cpp)
target_link_libraries(lmrtime_drift PRIVATE lmrtime lmrportio)
