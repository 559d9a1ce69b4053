# The Qt 6 Widgets window system: a plugin library of its own (libMirvaneQtWindows.so), loaded with
# dlopen by the visual layer only when a window is wanted and a display exists. Nothing of the
# platform links it, and it links nothing of the platform: it knows only the header-only records
# and interfaces of src/ui/WindowSystem.h. Without Qt 6 the build goes on without it.
#
# Its test program (tests/qtwindows) runs on Qt's offscreen platform: a form rendered to a PNG under the
# build folder and compared with the expected picture, real Qt input reaching the controls, and the
# driver's visual road with real key events (pictures of its dialogs kept as PNGs).

find_package(Qt6 QUIET COMPONENTS Widgets)
if(NOT Qt6Widgets_FOUND)
  message(STATUS "Qt 6 Widgets not found: the window plugin is not built")
  return()
endif()

add_library(MirvaneQtWindows SHARED ${PROJECT_SOURCE_DIR}/src/qtwindows/QtWindowSystem.cpp)
target_include_directories(MirvaneQtWindows PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(MirvaneQtWindows PRIVATE Qt6::Widgets)
set_target_properties(MirvaneQtWindows PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

if(MIRVANE_TESTS)
  file(GLOB _qtwin_tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/qtwindows/*.cpp)
  if(_qtwin_tests)
    add_executable(test_qtwindows ${_qtwin_tests})
    set_target_properties(test_qtwindows PROPERTIES MIRVANE_TEST_SOURCES ON)
    # The driver's dialogs bring the component library and the driver, whose visual road one of the
    # tests walks on Qt.
    target_link_libraries(test_qtwindows PRIVATE mv_ui mv_driverui Qt6::Widgets GTest::gtest GTest::gtest_main)
    target_include_directories(test_qtwindows PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
    add_dependencies(test_qtwindows MirvaneQtWindows)
    add_test(NAME qtwindows COMMAND test_qtwindows --gtest_brief=1)
    # Qt and fontconfig keep caches to the end of the process, which the leak checker would report.
    set_tests_properties(qtwindows PROPERTIES TIMEOUT 120 ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;MIRVANE_OFFSCREEN_WINDOWS=1;MIRVANE_WINDOW_PLUGIN=$<TARGET_FILE:MirvaneQtWindows>;MIRVANE_SCREENSHOT_DIR=${PROJECT_BINARY_DIR}/screenshots;MIRVANE_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;ASAN_OPTIONS=detect_leaks=0")
  endif()
endif()
