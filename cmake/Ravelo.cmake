# ravelo_library(<name> SOURCES ... DEPS ...)
# One static library per subsystem folder; the folder itself is the include root's child,
# so units are included as "<folder>/<Unit>.h".
function(ravelo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# ravelo_test(<folder> SOURCES ... DEPS ... [QAPP] [XINPUT] [NO_DISPLAY] [ON_DISPLAY <gtest filter>]
#             [XINPUT_TESTS <gtest filter>])
# One GoogleTest program per source folder. QAPP gives the program a main that creates a
# QApplication (offscreen unless a test asks for X11). Tests that need an X server skip
# themselves when no display is set. ON_DISPLAY names the tests whose application runs on the
# test display (xcb) instead of offscreen: CTest lists them apart, with RAVELO_TEST_ON_DISPLAY.
# XINPUT marks a folder whose tests grab keys or the pointer, or type and click on the shared
# test display: CTest runs them one at a time, so that one test's keys never reach another's
# grab. XINPUT_TESTS names the tests of another folder that take part in that order: tests that
# make a main window, which grabs its hot keys on the test display, even offscreen, and would
# take them from a program that a test of the XINPUT folders started and sends them to.
# NO_DISPLAY runs the program with $DISPLAY unset, whatever display the test command has: its
# tests work on the in-memory platform (tests/support/FakePlatform) and never reach a server.
# A program that may reach the display runs without a session bus, whatever session the test
# command has, and starts none (platform/SessionBus); a test that starts the built program takes
# the address away again, so that the program finds out for itself.
function(ravelo_test folder)
  cmake_parse_arguments(ARG "QAPP;XINPUT;NO_DISPLAY" "ON_DISPLAY;XINPUT_TESTS" "SOURCES;DEPS" ${ARGN})
  set(exe ${folder}_tests)
  add_executable(${exe} ${ARG_SOURCES})
  if(ARG_QAPP)
    target_link_libraries(${exe} PRIVATE testsupport_qtmain)
  else()
    target_link_libraries(${exe} PRIVATE GTest::gtest_main)
  endif()
  target_link_libraries(${exe} PRIVATE ${ARG_DEPS} testsupport GTest::gtest GTest::gmock)
  # Where the built programs and their data are, for tests that run them.
  target_compile_definitions(${exe} PRIVATE RAVELO_BIN_DIR="${RAVELO_RUNTIME_DIR}")
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # ctest lists each program's tests before it runs them; on a busy machine, or under a
  # sanitizer, starting a program that loads Qt WebEngine takes far longer than CMake's 5 s.
  set(nobus ENVIRONMENT_MODIFICATION DBUS_SESSION_BUS_ADDRESS=set:disabled:)
  set(lock)
  if(ARG_XINPUT)
    set(lock RESOURCE_LOCK x11-input)
  endif()
  if(ARG_NO_DISPLAY)
    if(ARG_ON_DISPLAY OR ARG_XINPUT OR ARG_XINPUT_TESTS)
      message(FATAL_ERROR "${folder}: NO_DISPLAY goes with none of XINPUT, XINPUT_TESTS and ON_DISPLAY")
    endif()
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
      PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen ENVIRONMENT_MODIFICATION DISPLAY=unset:
                 LABELS ${folder})
  elseif(ARG_XINPUT_TESTS)
    if(ARG_ON_DISPLAY OR ARG_XINPUT)
      message(FATAL_ERROR "${folder}: XINPUT_TESTS goes with neither XINPUT nor ON_DISPLAY")
    endif()
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_FILTER "-${ARG_XINPUT_TESTS}"
      PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen ${nobus} LABELS ${folder})
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_FILTER "${ARG_XINPUT_TESTS}"
      PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen ${nobus} LABELS ${folder} RESOURCE_LOCK x11-input)
  elseif(ARG_ON_DISPLAY)
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_FILTER "-${ARG_ON_DISPLAY}"
      PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen ${nobus} LABELS ${folder} ${lock})
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_FILTER "${ARG_ON_DISPLAY}"
      PROPERTIES ENVIRONMENT RAVELO_TEST_ON_DISPLAY=1 ${nobus} LABELS ${folder} ${lock})
  else()
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
      PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen ${nobus} LABELS ${folder} ${lock})
  endif()
endfunction()
