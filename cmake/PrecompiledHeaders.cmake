# Precompiled headers: the standard library, the class library's base and GoogleTest are parsed once
# per build folder instead of once per source file, which is most of a test file's compile time.
#
# One precompiled header serves a whole kind of target (REUSE_FROM), so it is compiled once:
#   mirvane_pch_lib       the libraries that sit below the class library (the standard library only)
#   mirvane_pch_lib_vcl   every other library: the standard library and the class library's base
#   mirvane_pch_test      test programs of those lower libraries: GoogleTest, GoogleMock, the standard library
#   mirvane_pch_test_vcl  every other test program (ASan/UBSan and ThreadSanitizer builds alike)
# A holder is an object library of one empty source with the same flags as its users (-fPIC for the
# libraries, -fPIE for the programs); gcc refuses a precompiled header made with other code-generation
# flags, and CMake's -Winvalid-pch turns such a refusal into a warning, which the build must not print.
#
# The headers are force-included, so a file that forgets one of them still compiles here:
# -DMIRVANE_PCH=OFF builds without them and shows such a gap.
#
# With ccache (see the top-level CMakeLists.txt) the compiles that use a precompiled header are cached
# only with the sloppiness pch_defines,time_macros and -fpch-preprocess, as ccache's manual says.

option(MIRVANE_PCH "Precompile the common headers of the libraries and test programs" ON)

set(MIRVANE_PCH_STD
  <algorithm> <array> <atomic> <chrono> <cstddef> <cstdint> <cstring> <exception> <functional>
  <initializer_list> <map> <memory> <mutex> <optional> <set> <span> <string> <string_view>
  <type_traits> <unordered_map> <utility> <variant> <vector>)
# The class library's headers that nearly every source reaches (directly or through others).
set(MIRVANE_PCH_VCL
  [["vcl/Types.h"]] [["vcl/Exceptions.h"]] [["vcl/Object.h"]] [["vcl/ScopeGuard.h"]] [["vcl/Guid.h"]]
  [["vcl/Interface.h"]] [["vcl/Events.h"]] [["vcl/Currency.h"]] [["vcl/Format.h"]]
  [["vcl/SysUtils.h"]] [["vcl/Utf.h"]] [["vcl/Variant.h"]] [["vcl/Streams.h"]] [["vcl/Classes.h"]])
# What the test files use besides. <regex> stays out: tests/StdRegex.h wraps it in a warning pragma.
set(MIRVANE_PCH_TEST <gtest/gtest.h> <gmock/gmock.h> <filesystem> <fstream> <sstream> <thread>)

if(CMAKE_CXX_COMPILER_LAUNCHER AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND MIRVANE_PCH)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>)
endif()

# Sets `var` to the holder of the precompiled header for `kind` (lib or test), with the class
# library's headers when `with_vcl` is true; makes the holder on first use.
function(_mirvane_pch_holder var kind with_vcl)
  set(holder mirvane_pch_${kind})
  if(with_vcl)
    string(APPEND holder _vcl)
  endif()
  if(NOT TARGET ${holder})
    set(source ${CMAKE_BINARY_DIR}/generated/${holder}.cpp)
    if(NOT EXISTS ${source})
      file(WRITE ${source} "// The translation unit that carries the precompiled header ${holder}.\n")
    endif()
    add_library(${holder} OBJECT ${source})
    target_include_directories(${holder} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    set(headers ${MIRVANE_PCH_STD})
    if(kind STREQUAL "test")
      # As the test programs are compiled: position-independent executable code, GoogleTest's flags.
      set_target_properties(${holder} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
      target_compile_options(${holder} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
      target_include_directories(${holder} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
      target_link_libraries(${holder} PRIVATE GTest::gtest GTest::gmock)
      list(APPEND headers ${MIRVANE_PCH_TEST})
    endif()
    if(with_vcl)
      # The class library's public include folders (the Unicode headers), without depending on it.
      target_include_directories(${holder} PRIVATE $<TARGET_PROPERTY:mv_vcl,INTERFACE_INCLUDE_DIRECTORIES>)
      list(APPEND headers ${MIRVANE_PCH_VCL})
    endif()
    target_precompile_headers(${holder} PRIVATE ${headers})
  endif()
  set(${var} ${holder} PARENT_SCOPE)
endfunction()

# Gives `target` (a library or test program of subsystem `name`) the precompiled header of its kind.
function(mirvane_use_pch target kind name)
  if(NOT MIRVANE_PCH)
    return()
  endif()
  get_property(with_vcl GLOBAL PROPERTY MIRVANE_ON_VCL_${name})
  _mirvane_pch_holder(holder ${kind} "${with_vcl}")
  target_precompile_headers(${target} REUSE_FROM ${holder})
endfunction()

# Records whether subsystem `name` stands on the class library: vcl itself, or one whose DEPS name a
# subsystem that does.
function(mirvane_note_vcl_layer name)
  set(on_vcl FALSE)
  if(name STREQUAL "vcl")
    set(on_vcl TRUE)
  endif()
  foreach(dep IN LISTS ARGN)
    if(dep MATCHES "^mv_(.+)$")
      get_property(dep_on_vcl GLOBAL PROPERTY MIRVANE_ON_VCL_${CMAKE_MATCH_1})
      if(dep_on_vcl)
        set(on_vcl TRUE)
      endif()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY MIRVANE_ON_VCL_${name} ${on_vcl})
endfunction()
