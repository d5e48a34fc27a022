# The demo show of docs/: its cues in code, and the program that writes
# docs/demo.LMR from them (a test checks that the two agree).
add_library(lumora_demo_show STATIC ${CMAKE_CURRENT_LIST_DIR}/demo_show.cpp)
target_link_libraries(lumora_demo_show PUBLIC lumora_show)
add_executable(make_demo_show ${CMAKE_CURRENT_LIST_DIR}/make_demo_show.cpp)
target_link_libraries(make_demo_show PRIVATE lumora_demo_show)
