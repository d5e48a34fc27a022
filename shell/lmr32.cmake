# The program's spine: start-up and shutdown order, language texts, the
# resize rule and the File commands (no Qt), then the main window and lmr32.
add_library(lumora_shell_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resize_rule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_texts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sibling_tools.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/placement_rule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagnostic_messages.cpp)
target_link_libraries(lumora_shell_core PUBLIC lumora_show lumora_durable_file lumora_platform_posix)
set_target_properties(lumora_shell_core PROPERTIES AUTOMOC OFF)

if(LUMORA_UI)
  add_library(lumora_shell_ui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/caption_bar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/caption_bar.h
    ${CMAKE_CURRENT_LIST_DIR}/main_form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main_form.h
    ${CMAKE_CURRENT_LIST_DIR}/about_box.cpp
    ${CMAKE_CURRENT_LIST_DIR}/about_box.h
    ${CMAKE_CURRENT_LIST_DIR}/settings_folder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell_program.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell_program.h)
  target_link_libraries(lumora_shell_ui PUBLIC lumora_shell_core lumora_editor_grid lumora_platform_qt lumora_controller
                        lumora_transport Qt6::Widgets)

  # The transport choice wired into start-up and shutdown (its library
  # comes from the transport fragment of this folder).
  add_library(lumora_shell_transport STATIC ${CMAKE_CURRENT_LIST_DIR}/program_transport.cpp)
  target_link_libraries(lumora_shell_transport PUBLIC lumora_shell_core lumora_controller lumora_transport_select
                        Qt6::Core)

  add_executable(lmr32 ${CMAKE_CURRENT_LIST_DIR}/lmr32_main.cpp)
  target_link_libraries(lmr32 PRIVATE lumora_shell_ui lumora_shell_transport lmrtime)
  target_compile_definitions(lmr32 PRIVATE LUMORA_VERSION="${PROJECT_VERSION}")
  # The manual beside the programs (bin/../docs), where the help finds it.
  add_custom_command(TARGET lmr32 POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/docs ${CMAKE_BINARY_DIR}/docs)
endif()
