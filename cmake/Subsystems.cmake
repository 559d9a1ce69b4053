# Helpers that turn the folder layout into targets. One folder is one library: its own *.cpp files,
# never those of the folders inside it (a folder inside another is a library of its own).
#   src/<folder>/*.cpp    -> static library mv_<name>
#   tests/<folder>/*.cpp  -> test program test_<name> (one ctest entry <name> per program)
#   bench/*_bench.cpp     -> benchmark program per file
# <name> is the folder with "/" as "_": src/a/b would be mv_a_b, tested by tests/a/b as test_a_b.

set(MIRVANE_SUBSYSTEMS "" CACHE INTERNAL "")

include(${CMAKE_CURRENT_LIST_DIR}/PrecompiledHeaders.cmake)

# Unity builds: a library's or test program's sources are compiled in batches, each batch one
# translation unit that includes its sources in turn, so the project's headers are parsed and their
# inline code compiled once per batch instead of once per source. The batches are made from the
# folder's files as globbed, so a file added later joins one without further ado. Sources in one
# batch share a translation unit: their file-local names (anonymous namespaces, static functions,
# macros) must not clash. -DMIRVANE_UNITY=OFF compiles every source on its own (and shows a clash as
# a plain error of the one batch, where it is easier to read). The ThreadSanitizer programs, a few
# files of a folder each, are compiled file by file over the unity-built libraries.
option(MIRVANE_UNITY "Compile the sources of each library and test program in batches" ON)
set(MIRVANE_UNITY_BATCH 16 CACHE STRING "Sources per translation unit of a unity build")

# Gives `target` the unity build of this tree, if it is on.
function(mirvane_use_unity target)
  if(MIRVANE_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${MIRVANE_UNITY_BATCH})
  endif()
endfunction()

function(mirvane_subsystem folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  string(REPLACE "/" "_" name ${folder})
  set_property(GLOBAL PROPERTY MIRVANE_FOLDER_${name} ${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
  if(sources)
    add_library(mv_${name} STATIC ${sources})
    target_include_directories(mv_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(mv_${name} PUBLIC ${ARG_DEPS})
    mirvane_use_pch(mv_${name} lib)
    mirvane_use_unity(mv_${name})
  else()
    add_library(mv_${name} INTERFACE)
    target_include_directories(mv_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(mv_${name} INTERFACE ${ARG_DEPS})
  endif()
  set(MIRVANE_SUBSYSTEMS ${MIRVANE_SUBSYSTEMS} ${name} CACHE INTERNAL "")
endfunction()

function(mirvane_tests)
  foreach(name IN LISTS MIRVANE_SUBSYSTEMS)
    get_property(folder GLOBAL PROPERTY MIRVANE_FOLDER_${name})
    file(GLOB tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
    if(tests)
      add_executable(test_${name} ${tests})
      target_link_libraries(test_${name} PRIVATE mv_${name} GTest::gtest GTest::gmock GTest::gtest_main)
      target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
      # The tests find their fixtures under the source folder, whatever folder they are run from.
      target_compile_definitions(test_${name} PRIVATE MIRVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
      mirvane_use_pch(test_${name} test)
      mirvane_use_unity(test_${name})
      add_test(NAME ${name} COMMAND test_${name} --gtest_brief=1)
    endif()
  endforeach()
endfunction()

# For the ThreadSanitizer run: per folder, a program tsan_<name> of only those test files that
# start threads (std::thread, std::async, vcl::TThread), one ctest entry tsan_<name> each, and the
# target tsan_tests that builds them all. The other test files are not built there.
function(mirvane_thread_tests)
  add_custom_target(tsan_tests)
  foreach(name IN LISTS MIRVANE_SUBSYSTEMS)
    get_property(folder GLOBAL PROPERTY MIRVANE_FOLDER_${name})
    file(GLOB tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
    set(threaded "")
    set(support "")
    foreach(test IN LISTS tests)
      file(READ ${test} text)
      if(text MATCHES "std::thread|std::jthread|std::async|TThread")
        list(APPEND threaded ${test})
      elseif(NOT text MATCHES "TEST(_F|_P)?\\(")
        # A source of the folder's test helpers (no tests of its own): the threaded tests may use it.
        list(APPEND support ${test})
      endif()
    endforeach()
    if(threaded)
      add_executable(tsan_${name} ${threaded} ${support})
      target_link_libraries(tsan_${name} PRIVATE mv_${name} GTest::gtest GTest::gmock GTest::gtest_main)
      target_include_directories(tsan_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
      target_compile_definitions(tsan_${name} PRIVATE MIRVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
      mirvane_use_pch(tsan_${name} test)
      add_test(NAME tsan_${name} COMMAND tsan_${name} --gtest_brief=1)
      add_dependencies(tsan_tests tsan_${name})
    endif()
  endforeach()
endfunction()

function(mirvane_benchmarks)
  file(GLOB benches CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*_bench.cpp)
  foreach(src IN LISTS benches)
    get_filename_component(stem ${src} NAME_WE)
    add_executable(${stem} ${src})
    set(libs "")
    foreach(name IN LISTS MIRVANE_SUBSYSTEMS)
      list(APPEND libs mv_${name})
    endforeach()
    target_link_libraries(${stem} PRIVATE ${libs} benchmark::benchmark)
  endforeach()
endfunction()
