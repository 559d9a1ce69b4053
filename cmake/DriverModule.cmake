# The driver module libVelloncourtBank.so: the sources of src/hbd/module/ (the exports and the
# module's entry) over every platform library, each linked whole so that the units' initialization
# tables are kept. The sources are compiled with hidden visibility, and a linker version script
# leaves exactly the thirteen driver functions visible (the platform libraries' symbols and those of
# the static archives are all made local); the C++ run-time stays a shared dependency, whose symbols
# the module uses but does not define.
#
# Tests of the driver subsystem reach the built module through the compile definition
# MIRVANE_DRIVER_MODULE (its full path); the environment variable of the same name overrides it.

file(GLOB MIRVANE_MODULE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/hbd/module/*.cpp)
set(MIRVANE_MODULE_MAP ${PROJECT_SOURCE_DIR}/src/hbd/module/VelloncourtBank.map)
set(MIRVANE_MODULE_LAYOUT ${PROJECT_SOURCE_DIR}/src/hbd/module/VelloncourtBank.ld)

add_library(VelloncourtBank SHARED ${MIRVANE_MODULE_SOURCES})
set_target_properties(VelloncourtBank PROPERTIES
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON
  LINK_DEPENDS "${MIRVANE_MODULE_MAP};${MIRVANE_MODULE_LAYOUT}")
target_include_directories(VelloncourtBank PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_options(VelloncourtBank PRIVATE
  "LINKER:--version-script=${MIRVANE_MODULE_MAP}"
  "LINKER:--exclude-libs,ALL")
# What loading the module cost was mostly page faults: the pages of read-only data the loader wrote
# while relocating them (some twenty thousand pointers: virtual tables, type information) and the
# pages of code first run. Hence:
# - the module places its code and its relocated read-only data in huge pages at load time,
#   relocating the data itself rather than leaving them to the loader page by page
#   (src/hbd/module/ModuleRegions.cpp): the link lays both out as regions of their own
#   (VelloncourtBank.ld), and after it the record of the regions is filled in and the data's
#   relocations are taken out of the loader's tables (tools/module-regions);
# - the relative relocations are stored packed: a few kilobytes for the loader to read instead of
#   close to half a megabyte (needs a loader that knows the packed form, glibc 2.36 or later);
# - the read-only headers share the segment of the little code before the code region: one mapping
#   fewer to make and undo.
target_link_options(VelloncourtBank PRIVATE "LINKER:-z,pack-relative-relocs" "LINKER:-z,noseparate-code")
target_link_options(VelloncourtBank PRIVATE "LINKER:-T,${MIRVANE_MODULE_LAYOUT}")
add_executable(mirvane_module_regions ${PROJECT_SOURCE_DIR}/tools/module-regions/ModuleRegions.cpp)
target_include_directories(mirvane_module_regions PRIVATE ${PROJECT_SOURCE_DIR}/src)
add_dependencies(VelloncourtBank mirvane_module_regions)
add_custom_command(TARGET VelloncourtBank POST_BUILD
  COMMAND mirvane_module_regions $<TARGET_FILE:VelloncourtBank>
  VERBATIM)
# What neither the exports nor the load and unload reach is dropped: fewer pages to map, relocate
# and unmap (the sources are compiled with a section per function and object).
target_link_options(VelloncourtBank PRIVATE "LINKER:--gc-sections")
if(NOT MIRVANE_SANITIZE)
  # Without the sanitizers every symbol must resolve at link time; with them the run-time of the
  # loading program supplies the sanitizer entry points.
  target_link_options(VelloncourtBank PRIVATE "LINKER:--no-undefined")
endif()

# Every platform library that has sources, linked whole; then all of them again the ordinary way,
# which brings their own dependencies (threads) from their usage requirements; ICU, OpenSSL and zlib
# are loaded on first use, not linked.
set(_mv_whole "")
foreach(_name IN LISTS MIRVANE_SUBSYSTEMS)
  get_target_property(_type mv_${_name} TYPE)
  if(_type STREQUAL "STATIC_LIBRARY")
    list(APPEND _mv_whole "$<TARGET_FILE:mv_${_name}>")
    add_dependencies(VelloncourtBank mv_${_name})
  endif()
  target_link_libraries(VelloncourtBank PRIVATE mv_${_name})
endforeach()
if(_mv_whole)
  target_link_options(VelloncourtBank PRIVATE "LINKER:--whole-archive" ${_mv_whole} "LINKER:--no-whole-archive")
  set_property(TARGET VelloncourtBank APPEND PROPERTY LINK_DEPENDS ${_mv_whole})
endif()

# Wire the driver's test program to the module once every target of the tree exists.
function(mirvane_wire_driver_module_tests)
  if(TARGET test_hbd)
    add_dependencies(test_hbd VelloncourtBank mirvane_module_regions mirvane_empty_module)
    # The module's relocation routines, tested on their own; with no record filled in, their
    # initialization does nothing in the test program.
    target_sources(test_hbd PRIVATE ${PROJECT_SOURCE_DIR}/src/hbd/module/ModuleRegions.cpp)
    target_compile_definitions(test_hbd PRIVATE
      MIRVANE_MODULE_REGIONS_TOOL="$<TARGET_FILE:mirvane_module_regions>"
      MIRVANE_EMPTY_MODULE="$<TARGET_FILE:mirvane_empty_module>"
      MIRVANE_DRIVER_MODULE="$<TARGET_FILE:VelloncourtBank>"
      MIRVANE_NM="${CMAKE_NM}"
      MIRVANE_READELF="${CMAKE_READELF}")
    if(TARGET mirvane)
      add_dependencies(test_hbd mirvane)
      target_compile_definitions(test_hbd PRIVATE MIRVANE_HOST_PROGRAM="$<TARGET_FILE:mirvane>")
    endif()
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL mirvane_wire_driver_module_tests)
