# The Qt 6 Widgets window system and its print system (Qt 6 PrintSupport, part of Debian's qt6-base-dev
# that scripts/setup.sh installs): a plugin library of its own (libMirvaneQtWindows.so), loaded with
# dlopen by the visual layer only when a window is wanted and a display exists. Nothing of the
# platform links it, and it links nothing of the platform: it knows only the header-only records
# and interfaces of src/ui/WindowSystem.h and src/ui/PrintSystem.h. Without Qt 6 the build goes on
# without it.
#
# Its test program (tests/qtwindows) runs on Qt's offscreen platform: a form rendered to a PNG under the
# build folder and compared with the expected picture, real Qt input reaching the controls, and the
# driver's visual road with real key events (pictures of its dialogs kept as PNGs).

find_package(Qt6 QUIET COMPONENTS Widgets PrintSupport)
if(NOT Qt6Widgets_FOUND OR NOT Qt6PrintSupport_FOUND)
  message(STATUS "Qt 6 Widgets and PrintSupport not found: the window plugin is not built")
  return()
endif()

add_library(MirvaneQtWindows SHARED ${PROJECT_SOURCE_DIR}/src/qtwindows/QtWindowSystem.cpp)
target_include_directories(MirvaneQtWindows PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(MirvaneQtWindows PRIVATE Qt6::Widgets Qt6::PrintSupport)
set_target_properties(MirvaneQtWindows PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
# Before Qt starts, the plugin tries the X display as Qt's X plugin would reach it (libxcb, which
# that plugin links too): Qt ends the process when it cannot open the display.
find_path(MIRVANE_XCB_INCLUDE_DIR xcb/xcb.h)
find_library(MIRVANE_XCB_LIBRARY xcb)
if(MIRVANE_XCB_INCLUDE_DIR AND MIRVANE_XCB_LIBRARY)
  target_include_directories(MirvaneQtWindows PRIVATE ${MIRVANE_XCB_INCLUDE_DIR})
  target_link_libraries(MirvaneQtWindows PRIVATE ${MIRVANE_XCB_LIBRARY})
  target_compile_definitions(MirvaneQtWindows PRIVATE MIRVANE_QT_XCB_PROBE)
endif()

if(MIRVANE_TESTS)
  file(GLOB _qtwin_tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/qtwindows/*.cpp)
  if(_qtwin_tests)
    add_executable(test_qtwindows ${_qtwin_tests})
    set_target_properties(test_qtwindows PROPERTIES MIRVANE_TEST_SOURCES ON)
    # The driver's dialogs bring the component library and the driver, whose visual road one of the
    # tests walks on Qt; the text editor is painted with Qt's fonts.
    target_link_libraries(test_qtwindows PRIVATE mv_ui mv_driverui mv_texteditor Qt6::Widgets GTest::gtest GTest::gtest_main)
    target_include_directories(test_qtwindows PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
    add_dependencies(test_qtwindows MirvaneQtWindows)
    add_test(NAME qtwindows COMMAND test_qtwindows --gtest_brief=1)
    # Qt and fontconfig keep caches to the end of the process, which the leak checker would report.
    set_tests_properties(qtwindows PROPERTIES TIMEOUT 600 ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;MIRVANE_OFFSCREEN_WINDOWS=1;MIRVANE_WINDOW_PLUGIN=$<TARGET_FILE:MirvaneQtWindows>;MIRVANE_SCREENSHOT_DIR=${PROJECT_BINARY_DIR}/screenshots;MIRVANE_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;ASAN_OPTIONS=detect_leaks=0")
  endif()
endif()

# The window tests of the other folders (tests/<folder>/qt/*.cpp) share one program, test_qt: each
#   mirvane_qt_test(NAME SOURCE LIBRARIES...)
# adds SOURCE and LIBRARIES to it and makes the ctest entry NAME, which runs the tests of SOURCE alone
# (a filter of the test suites SOURCE defines; a suite belongs to one source). One program instead of
# one per source: each would link most of the sanitized libraries again.
function(mirvane_qt_test name source)
  if(NOT TARGET test_qt)
    add_executable(test_qt)
    set_target_properties(test_qt PROPERTIES MIRVANE_TEST_SOURCES ON)
    target_link_libraries(test_qt PRIVATE Qt6::Widgets GTest::gtest GTest::gtest_main)
    target_include_directories(test_qt PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    add_dependencies(test_qt MirvaneQtWindows)
  endif()
  target_sources(test_qt PRIVATE ${source})
  target_link_libraries(test_qt PRIVATE ${ARGN})
  file(READ ${PROJECT_SOURCE_DIR}/${source} text)
  string(REGEX MATCHALL "TEST(_F|_P)?\\([ \t\r\n]*[A-Za-z0-9_]+" tests "${text}")
  set(suites "")
  foreach(test IN LISTS tests)
    string(REGEX REPLACE ".*\\([ \t\r\n]*" "" suite "${test}")
    list(APPEND suites ${suite})
  endforeach()
  list(REMOVE_DUPLICATES suites)
  if(NOT suites)
    message(FATAL_ERROR "mirvane_qt_test(${name}): no TEST, TEST_F or TEST_P in ${source}")
  endif()
  set(filter "")
  foreach(suite IN LISTS suites)
    get_property(owner GLOBAL PROPERTY MIRVANE_QT_SUITE_${suite})
    if(owner)
      message(FATAL_ERROR "mirvane_qt_test(${name}): the test suite ${suite} of ${source} is also in ${owner}; "
                          "give it a name of its own")
    endif()
    set_property(GLOBAL PROPERTY MIRVANE_QT_SUITE_${suite} ${source})
    # A parameterized suite's tests are named <instantiation>/<suite>.<test>/<n>.
    list(APPEND filter "${suite}.*" "*/${suite}.*")
  endforeach()
  list(JOIN filter ":" filter)
  add_test(NAME ${name} COMMAND test_qt --gtest_brief=1 --gtest_filter=${filter})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;MIRVANE_OFFSCREEN_WINDOWS=1;MIRVANE_WINDOW_PLUGIN=$<TARGET_FILE:MirvaneQtWindows>;MIRVANE_SCREENSHOT_DIR=${PROJECT_BINARY_DIR}/screenshots;ASAN_OPTIONS=detect_leaks=0")
endfunction()
