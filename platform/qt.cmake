# Our layer in place of the old platform: the POSIX parts (no Qt), the
# scripted dialogs for tests (no Qt), and the Qt parts of the program.
add_library(lumora_platform_posix STATIC
  ${CMAKE_CURRENT_LIST_DIR}/locale_language.cpp
  ${CMAKE_CURRENT_LIST_DIR}/process_start.cpp
  ${CMAKE_CURRENT_LIST_DIR}/termination_signals.cpp)

add_library(lumora_ui_fakes STATIC ${CMAKE_CURRENT_LIST_DIR}/scripted_ui_services.cpp)

if(LUMORA_UI)
  add_library(lumora_platform_qt STATIC
    ${CMAKE_CURRENT_LIST_DIR}/qt_ui_services.cpp
    ${CMAKE_CURRENT_LIST_DIR}/single_instance.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_placement.cpp
    ${CMAKE_CURRENT_LIST_DIR}/help_viewer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/help_viewer.h
    ${CMAKE_CURRENT_LIST_DIR}/single_instance.h)
  target_link_libraries(lumora_platform_qt PUBLIC lumora_platform_posix Qt6::Widgets Qt6::Network)
  set_target_properties(lumora_platform_posix lumora_ui_fakes PROPERTIES AUTOMOC OFF)
  target_compile_definitions(lumora_platform_qt PRIVATE LUMORA_SOURCE_DOCS="${CMAKE_SOURCE_DIR}/docs")
endif()
