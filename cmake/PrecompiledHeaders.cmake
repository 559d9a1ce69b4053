# Precompiled headers: the standard library and GoogleTest are parsed once per build folder instead
# of once per source file; parsing them was about half of a test file's compile time at -O0.
#
# One precompiled header serves a whole kind of target (REUSE_FROM), so it is compiled once:
#   mirvane_pch_lib   every subsystem library: the standard library headers below
#   mirvane_pch_test  every test program (test_<name>, tsan_<name>): those and GoogleTest
#   mirvane_pch_prog  other programs of the test build (the fuzz targets' replays): the standard headers
# A holder is an object library of one empty source with the flags of its users (-fPIC for the
# libraries, -fPIE and GoogleTest's definitions for the programs): gcc refuses a precompiled header
# made with other code-generation flags, and CMake's -Winvalid-pch makes such a refusal a warning,
# which the build must not print.
#
# Only standard and GoogleTest headers are taken: their names live in their own namespaces, so
# force-including them into every source cannot clash with a source's own helpers, while a project
# header would (a file-local IntToStr against vcl::IntToStr, say). The project's headers are small;
# what makes them costly is the standard headers they include, and those are precompiled.
# Force-included headers hide a missing #include of them: -DMIRVANE_PCH=OFF builds without and shows it.
#
# With ccache (see the top-level CMakeLists.txt) the compiles that use a precompiled header are cached
# only with the sloppiness pch_defines,time_macros and with -fpch-preprocess, as ccache's manual says.

option(MIRVANE_PCH "Precompile the common headers of the libraries and test programs" ON)

# Standard headers whose names live in namespace std (not <cmath> or <cstring>, which also declare the
# C library's names in the global namespace).
set(MIRVANE_PCH_STD
  <algorithm> <array> <atomic> <chrono> <condition_variable> <cstddef> <cstdint> <deque> <exception>
  <functional> <initializer_list> <limits> <list> <map> <memory> <mutex> <optional> <set>
  <shared_mutex> <span> <stdexcept> <string> <string_view> <tuple> <type_traits> <unordered_map>
  <unordered_set> <utility> <variant> <vector>)
# What the test files use besides. <regex> stays out: tests/StdRegex.h wraps it in a warning pragma.
set(MIRVANE_PCH_TEST <gtest/gtest.h> <filesystem> <fstream> <sstream> <thread>)

if(CMAKE_CXX_COMPILER_LAUNCHER AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND MIRVANE_PCH)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>)
endif()

# Sets `var` to the holder of the precompiled header for `kind` (lib, test or prog); makes it on
# first use.
function(_mirvane_pch_holder var kind)
  set(holder mirvane_pch_${kind})
  if(NOT TARGET ${holder})
    set(source ${CMAKE_BINARY_DIR}/generated/${holder}.cpp)
    if(NOT EXISTS ${source})
      file(WRITE ${source} "// The translation unit that carries the precompiled header ${holder}.\n")
    endif()
    add_library(${holder} OBJECT ${source})
    set(headers ${MIRVANE_PCH_STD})
    if(NOT kind STREQUAL "lib")
      # As programs are compiled: position-independent executable code.
      set_target_properties(${holder} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
      target_compile_options(${holder} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
    endif()
    if(kind STREQUAL "test")
      # Compiled as the test programs are (see MIRVANE_TEST_SOURCES in the top-level CMakeLists.txt).
      set_target_properties(${holder} PROPERTIES MIRVANE_TEST_SOURCES ON)
      target_link_libraries(${holder} PRIVATE GTest::gtest)  # GoogleTest's definitions
      list(APPEND headers ${MIRVANE_PCH_TEST})
    endif()
    target_precompile_headers(${holder} PRIVATE ${headers})
  endif()
  set(${var} ${holder} PARENT_SCOPE)
endfunction()

# Gives `target` (a subsystem library: lib; a test program: test; another program: prog) the
# precompiled header of its kind.
# A source that defines the C++ run-time's raise entry (__cxa_throw) with its exact type is compiled
# without it, and on its own in a unity build: the standard headers declare that entry with another type.
function(mirvane_use_pch target kind)
  if(NOT MIRVANE_PCH)
    return()
  endif()
  _mirvane_pch_holder(holder ${kind})
  target_precompile_headers(${target} REUSE_FROM ${holder})
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.cpp$" AND EXISTS ${source})
      file(READ ${source} text)
      if(text MATCHES "__cxa_throw *\\(void")
        set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
  endforeach()
endfunction()
