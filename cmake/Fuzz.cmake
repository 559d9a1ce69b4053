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
  foreach(src IN LISTS targets)
    get_filename_component(stem ${src} NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" name ${stem})
    add_executable(replay_${stem} ${src} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    target_link_libraries(replay_${stem} PRIVATE ${libs})
    add_test(NAME fuzz_${name} COMMAND replay_${stem} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
  endforeach()
endfunction()
