# The linker of the programs and of the driver module.
#
# lld links the large sanitized test programs in about a third of the default linker's processor time.
# The data of UndefinedBehaviorSanitizer's checks holds millions of pointers, each an unpacked relative
# relocation of 24 bytes (about 86 MB of a 280 MB test program), which every link writes and every start
# of the program reads. Packed (`-z pack-relative-relocs`, DT_RELR) they take a few kilobytes. The C
# library (2.36 and later) accepts the packed form only from a program that names its version mark for
# it, which lld writes from version 15 on; so an lld is taken that links a program the loader runs with
# its relocations packed, tried here at configure time (a newer versioned ld.lld-N first).
#   - such an lld found: programs and the driver module are linked with it, packed;
#   - only an older lld: programs are linked with it unpacked, the module with the default linker
#     (which packs: cmake/DriverModule.cmake asks for it);
#   - no lld: the default linker for everything.
# -DMIRVANE_LLD=<path of an ld.lld> names the linker to try instead of the search.

include(CheckLinkerFlag)

set(_mv_linker_dir ${CMAKE_BINARY_DIR}/linker)
set(_mv_linker_try ${_mv_linker_dir}/try.cpp)
file(WRITE ${_mv_linker_try} [=[
// Relative relocations (pointers in the data of a position-independent program) that the loader must
// apply before main runs.
struct TShape { virtual int Sides() const { return 4; } };
static TShape Square;
static const TShape* Shapes[] = {&Square, &Square};
int main() { return Shapes[0]->Sides() + Shapes[1]->Sides() == 8 ? 0 : 1; }
]=])

# Sets `var` to TRUE when the ld.lld at `lld` links a program with packed relative relocations that
# this system loads and runs. gcc finds its lld as `ld.lld` in the folder given by -B: a folder per
# candidate holds a link of that name to it.
function(_mirvane_lld_packs var lld)
  string(MAKE_C_IDENTIFIER "${lld}" id)
  set(dir ${_mv_linker_dir}/${id})
  file(MAKE_DIRECTORY ${dir})
  file(CREATE_LINK ${lld} ${dir}/ld.lld SYMBOLIC)
  try_run(MIRVANE_LLD_RUN_${id} MIRVANE_LLD_LINK_${id} ${dir}/try ${_mv_linker_try}
    CMAKE_FLAGS -DCMAKE_POSITION_INDEPENDENT_CODE=ON
    LINK_OPTIONS -B${dir} -fuse-ld=lld -Wl,-z,pack-relative-relocs -pie)
  if(MIRVANE_LLD_LINK_${id} AND "${MIRVANE_LLD_RUN_${id}}" STREQUAL "0")
    set(${var} TRUE PARENT_SCOPE)
  else()
    set(${var} FALSE PARENT_SCOPE)
  endif()
endfunction()

find_program(MIRVANE_LLD NAMES ld.lld-19 ld.lld-18 ld.lld-17 ld.lld-16 ld.lld-15 ld.lld
  DOC "The ld.lld that links the programs and the driver module")
set(MIRVANE_LLD_PACKS FALSE)
if(MIRVANE_LLD AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  _mirvane_lld_packs(MIRVANE_LLD_PACKS ${MIRVANE_LLD})
endif()

if(MIRVANE_LLD_PACKS)
  string(MAKE_C_IDENTIFIER "${MIRVANE_LLD}" _mv_id)
  message(STATUS "Linking programs and the driver module with ${MIRVANE_LLD}, relative relocations packed")
  set(_mv_linked "$<IN_LIST:$<TARGET_PROPERTY:TYPE>,EXECUTABLE;SHARED_LIBRARY>")
  add_link_options("$<${_mv_linked}:-B${_mv_linker_dir}/${_mv_id}>" "$<${_mv_linked}:-fuse-ld=lld>"
    "$<${_mv_linked}:-Wl,-z,pack-relative-relocs>")
else()
  # An older lld cannot pack in the form the loader takes: it links the programs unpacked, the
  # module keeps the default linker.
  check_linker_flag(CXX -fuse-ld=lld MIRVANE_HAVE_LLD)
  if(MIRVANE_HAVE_LLD)
    add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-fuse-ld=lld>)
  endif()
endif()
