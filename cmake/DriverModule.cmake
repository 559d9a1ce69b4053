# The driver module libVelloncourtBank.so: the sources of src/module/ (the exports and the
# module's entry) over every platform library, each linked whole so that the units' initialization
# tables are kept. The sources are compiled with hidden visibility, and a linker version script
# leaves exactly the thirteen driver functions visible (the platform libraries' symbols and those of
# the static archives are all made local); the C++ run-time stays a shared dependency, whose symbols
# the module uses but does not define.
#
# Tests of the driver subsystem reach the built module through the compile definition, given to the
# sources that use it (mirvane_test_definitions), MIRVANE_DRIVER_MODULE (its full path); the
# environment variable of the same name overrides it.

file(GLOB MIRVANE_MODULE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/module/*.cpp)
set(MIRVANE_MODULE_MAP ${PROJECT_SOURCE_DIR}/src/module/VelloncourtBank.map)

add_library(VelloncourtBank SHARED ${MIRVANE_MODULE_SOURCES})

# The style files of the platform's look (the style manager reads them from "Styles/" beside the
# module) are copied there whenever they change.
file(GLOB MIRVANE_STYLE_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/project/Styles/*)
set(_mv_styles_out "")
foreach(_file IN LISTS MIRVANE_STYLE_FILES)
  get_filename_component(_base ${_file} NAME)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/Styles/${_base}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_file} ${CMAKE_BINARY_DIR}/Styles/${_base}
    DEPENDS ${_file} VERBATIM)
  list(APPEND _mv_styles_out ${CMAKE_BINARY_DIR}/Styles/${_base})
endforeach()
add_custom_target(mirvane_styles DEPENDS ${_mv_styles_out})
add_dependencies(VelloncourtBank mirvane_styles)
set_target_properties(VelloncourtBank PROPERTIES
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON
  LINK_DEPENDS "${MIRVANE_MODULE_MAP}")
target_include_directories(VelloncourtBank PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_options(VelloncourtBank PRIVATE
  "LINKER:--version-script=${MIRVANE_MODULE_MAP}"
  "LINKER:--exclude-libs,ALL")
# The module is linked the ordinary way and loaded by the system's loader alone:
# - full RELRO: every symbol is bound at load (-z now) and the loader makes the relocated read-only
#   data (virtual tables, type information, the global offset table) read-only once it has
#   relocated them (-z relro);
# - the code is a segment of its own, holding nothing but code (-z separate-code);
# - the relative relocations (some twenty-four thousand pointers of the virtual tables and type
#   information) are stored packed: a few kilobytes for the loader to read instead of more than half
#   a megabyte (needs a loader that knows the packed form, glibc 2.36 or later).
target_link_options(VelloncourtBank PRIVATE
  "LINKER:-z,relro" "LINKER:-z,now" "LINKER:-z,separate-code" "LINKER:-z,pack-relative-relocs")
# What neither the exports nor the load and unload reach is dropped: fewer pages to map, relocate
# and unmap (the sources are compiled with a section per function and object).
target_link_options(VelloncourtBank PRIVATE "LINKER:--gc-sections")
if(NOT MIRVANE_SANITIZE AND NOT MIRVANE_TSAN)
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
  if(TARGET test_driver)
    add_dependencies(test_driver VelloncourtBank)
    mirvane_test_definitions(driver
      MIRVANE_DRIVER_MODULE="$<TARGET_FILE:VelloncourtBank>"
      MIRVANE_NM="${CMAKE_NM}"
      MIRVANE_READELF="${CMAKE_READELF}")
    if(TARGET mirvane)
      # The host program is needed when the tests run, not when their sources compile. As a target
      # dependency a program holds back every compile of the dependent (on two cores the driver's
      # test sources then ran alone at the end of the build); as a file the link needs, with Ninja,
      # only the link waits for it.
      if(CMAKE_GENERATOR MATCHES "Ninja")
        set_property(TARGET test_driver APPEND PROPERTY LINK_DEPENDS "$<TARGET_FILE:mirvane>")
      else()
        add_dependencies(test_driver mirvane)
      endif()
      mirvane_test_definitions(driver MIRVANE_HOST_PROGRAM="$<TARGET_FILE:mirvane>")
    endif()
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL mirvane_wire_driver_module_tests)
