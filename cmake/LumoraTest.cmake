# How the tests are declared and what every test runs with.
#
# lumora_gtest(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l ...] [ENV K=V ...])
# A GoogleTest program whose cases ctest lists one by one.
#
# lumora_test_environment(DIR...)
# Gives every test, the cases of the GoogleTest programs and the tests the
# folders DIR... add themselves, the environment a test run needs, so that
# a plain `ctest` in any build runs the tests as ./test does. Called once,
# from the test folder that ctest reads last (tests/environment), since
# ctest can set the properties of a test only once it has read it.

# Every test draws its windows offscreen: the tests find controls by name
# and read what is drawn, and must not need a display.
set(LUMORA_TEST_ENVIRONMENT "QT_QPA_PLATFORM=set:offscreen")
if(LUMORA_SANITIZE)
  # A sanitizer report ends the test at once, with its stack. Leak checking
  # stays on; the suppression file names only leaks of the libraries below
  # us (fontconfig, the toolkit's caches), never code of ours.
  list(APPEND LUMORA_TEST_ENVIRONMENT
    "ASAN_OPTIONS=set:abort_on_error=1:detect_leaks=1"
    "LSAN_OPTIONS=set:suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=set:print_stacktrace=1:halt_on_error=1")
endif()

function(lumora_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main ${T_LIBS})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 TEST_LIST ${name}_TESTS)
  # Labels and the environment are lists. gtest_discover_tests' PROPERTIES
  # flattens them, so that a second label would be read as a property
  # name; a script that ctest runs after the discovered cases sets them
  # whole instead.
  set(props "")
  if(T_LABELS)
    string(APPEND props " LABELS [==[${T_LABELS}]==]")
  endif()
  if(T_ENV)
    string(APPEND props " ENVIRONMENT [==[${T_ENV}]==]")
  endif()
  if(props)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
    file(WRITE ${script}
         "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES${props})\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  endif()
  set_property(GLOBAL APPEND PROPERTY LUMORA_GTEST_LISTS ${name}_TESTS)
endfunction()

function(lumora_test_environment)
  set(plain "")
  foreach(dir ${ARGN})
    get_property(tests DIRECTORY ${dir} PROPERTY TESTS)
    list(APPEND plain ${tests})
  endforeach()
  get_property(lists GLOBAL PROPERTY LUMORA_GTEST_LISTS)
  # ctest sets these properties on the tests of every folder, read before
  # this script; ENVIRONMENT_MODIFICATION keeps each test's own ENVIRONMENT.
  set(text "set(lumora_tests [==[${plain}]==])\n")
  foreach(list ${lists})
    string(APPEND text "list(APPEND lumora_tests \${${list}})\n")
  endforeach()
  string(APPEND text "set_tests_properties(\${lumora_tests} PROPERTIES\n"
                     "  ENVIRONMENT_MODIFICATION [==[${LUMORA_TEST_ENVIRONMENT}]==])\n")
  set(script ${CMAKE_CURRENT_BINARY_DIR}/test_environment.cmake)
  file(WRITE ${script} "${text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
