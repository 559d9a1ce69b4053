# Helpers that turn the folder layout into targets. One folder is one library: its own *.cpp files,
# never those of the folders inside it (a folder inside another is a library of its own).
#   src/<folder>/*.cpp    -> static library mv_<name>
#   tests/<folder>/*.cpp  -> test program test_<name> (one ctest entry <name> per program)
#   bench/*_bench.cpp     -> benchmark program per file
# <name> is the folder with "/" as "_": src/os/sys is mv_os_sys, tested by tests/os/sys as test_os_sys.

set(MIRVANE_SUBSYSTEMS "" CACHE INTERNAL "")

function(mirvane_subsystem folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  string(REPLACE "/" "_" name ${folder})
  set_property(GLOBAL PROPERTY MIRVANE_FOLDER_${name} ${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
  if(sources)
    add_library(mv_${name} STATIC ${sources})
    target_include_directories(mv_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(mv_${name} PUBLIC ${ARG_DEPS})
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
      add_test(NAME ${name} COMMAND test_${name} --gtest_brief=1)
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
