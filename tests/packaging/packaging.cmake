# Installation, manual pages, desktop files and the Debian package, each
# checked by a script against the built files or the package.
find_program(BASH_PROGRAM bash REQUIRED)

add_test(NAME gnu_options
  COMMAND ${BASH_PROGRAM} ${CMAKE_CURRENT_LIST_DIR}/gnu_options.sh ${PROJECT_VERSION}
          lmrtool=$<TARGET_FILE:lmrtool> lumora-ctlsim=$<TARGET_FILE:lumora-ctlsim>)

add_test(NAME man_pages
  COMMAND ${BASH_PROGRAM} ${CMAKE_CURRENT_LIST_DIR}/man_pages.sh ${CMAKE_BINARY_DIR}/packaging/man
          $<TARGET_FILE:lmrtool> $<TARGET_FILE:lumora-ctlsim>)

if(LUMORA_UI)
  add_test(NAME desktop_files
    COMMAND ${BASH_PROGRAM} ${CMAKE_CURRENT_LIST_DIR}/desktop_files.sh ${CMAKE_SOURCE_DIR}/packaging
            ${CMAKE_BINARY_DIR}/packaging/net.lumora.Lumora.metainfo.xml ${CMAKE_CURRENT_LIST_DIR}/write_show.py)

  add_test(NAME debian_package
    COMMAND ${BASH_PROGRAM} ${CMAKE_CURRENT_LIST_DIR}/package.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION}
            ${CMAKE_CURRENT_LIST_DIR}/write_show.py ${CMAKE_CURRENT_LIST_DIR}/installed_client.c
            $<IF:$<BOOL:${LUMORA_SANITIZE}>,ON,OFF>)
  set_tests_properties(debian_package PROPERTIES TIMEOUT 400 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
