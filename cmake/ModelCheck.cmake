# Model checks of stateful objects (tests/modelcheck; docs/design/modelcheck.md): one program,
# modelcheck, holds the framework and every object's file, tests/modelcheck/<name>_model.cpp. Each
# object gets the ctest entry modelcheck_<name>, which replays the object's fixed seeds
# (`modelcheck <name>`); a new <name>_model.cpp joins the program and gets its entry by itself.
# Longer runs go by hand: scripts/modelcheck.sh.

function(mirvane_model_checks)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/modelcheck/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(modelcheck ${sources})
  target_include_directories(modelcheck PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/modelcheck)
  # The business datasets bring the layers beneath them: the memory datasets, the object layer, the
  # data trees and XML.
  target_link_libraries(modelcheck PRIVATE mv_dynsql)
  mirvane_use_pch(modelcheck prog)
  mirvane_use_unity(modelcheck)
  file(GLOB objects CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/modelcheck/*_model.cpp)
  foreach(src IN LISTS objects)
    get_filename_component(stem ${src} NAME_WE)
    string(REGEX REPLACE "_model$" "" name ${stem})
    add_test(NAME modelcheck_${name} COMMAND modelcheck ${name})
  endforeach()
endfunction()
