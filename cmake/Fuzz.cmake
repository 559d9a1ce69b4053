# Fuzz targets: fuzz/<name>_fuzz.cpp defines LLVMFuzzerTestOneInput.
#   In the normal build each target is linked with a replay driver and runs, as a test, every file
#   of fuzz/corpus/<name>/ once (the seeds and every input a fuzzing run kept).
#   scripts/fuzz.sh builds the same sources with clang's libFuzzer for real fuzzing runs.

function(mirvane_fuzz_replays)
  file(GLOB targets CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/*_fuzz.cpp)
  set(libs "")
  foreach(name IN LISTS MIRVANE_SUBSYSTEMS)
    list(APPEND libs mv_${name})
  endforeach()
  # The replay driver is compiled once and linked into every replay program.
  add_library(mirvane_fuzz_replay_main OBJECT ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
  set_target_properties(mirvane_fuzz_replay_main PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(mirvane_fuzz_replay_main PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
  foreach(src IN LISTS targets)
    get_filename_component(stem ${src} NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" name ${stem})
    add_executable(replay_${stem} ${src} $<TARGET_OBJECTS:mirvane_fuzz_replay_main>)
    target_link_libraries(replay_${stem} PRIVATE ${libs})
    mirvane_use_pch(replay_${stem} prog)
    add_test(NAME fuzz_${name} COMMAND replay_${stem} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
  endforeach()
endfunction()
