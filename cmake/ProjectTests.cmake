# What the tests and the benchmark of the module's start-up need beyond the usual targets: the path
# of the driver module, and an empty shared library as the baseline of loading and unloading.
#
#   test_project  its sources that use it get MIRVANE_DRIVER_MODULE (the module's full path)
#   module_bench  gets MIRVANE_DRIVER_MODULE and MIRVANE_EMPTY_MODULE (the baseline library)

set(_mv_empty_source ${CMAKE_BINARY_DIR}/generated/mirvane_empty_module.c)
if(NOT EXISTS ${_mv_empty_source})
  file(WRITE ${_mv_empty_source} "/* A shared library with nothing in it: the baseline of a module load. */\nint mirvane_empty_module_marker(void) { return 0; }\n")
endif()
add_library(mirvane_empty_module SHARED ${_mv_empty_source})
set_target_properties(mirvane_empty_module PROPERTIES C_VISIBILITY_PRESET default)

function(mirvane_wire_project_tests)
  if(NOT TARGET VelloncourtBank)
    return()
  endif()
  if(TARGET test_project)
    add_dependencies(test_project VelloncourtBank)
    mirvane_test_definitions(project MIRVANE_DRIVER_MODULE="$<TARGET_FILE:VelloncourtBank>")
  endif()
  if(TARGET module_bench)
    add_dependencies(module_bench VelloncourtBank mirvane_empty_module)
    target_compile_definitions(module_bench PRIVATE
      MIRVANE_DRIVER_MODULE="$<TARGET_FILE:VelloncourtBank>"
      MIRVANE_EMPTY_MODULE="$<TARGET_FILE:mirvane_empty_module>")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL mirvane_wire_project_tests)
