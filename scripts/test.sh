#!/usr/bin/env bash
# Set-up, configure, build and run every test (with AddressSanitizer and UndefinedBehaviorSanitizer,
# built with clang), then the test programs that use threads again under ThreadSanitizer, and the
# driver module as users build it (Release) with the test programs that load it, each in a build
# folder of its own. The ThreadSanitizer build uses g++, the others clang, so every run builds the code
# with both compilers, with the same warnings.
#   scripts/test.sh            the whole run
#   SKIP_SETUP=1 scripts/test.sh   without the package step (a machine already set up)
#   SKIP_TSAN=1 scripts/test.sh    without the ThreadSanitizer run
#   SKIP_RELEASE=1 scripts/test.sh without the run against the optimised module
set -euo pipefail
cd "$(dirname "$0")/.."

# Each stage reports its wall time and the processor time (user + system, in seconds) of everything
# it ran: on a shared or small machine the processor time is the figure that compares.
CPU_TIMES=$(mktemp)
trap 'rm -f "$CPU_TIMES"' EXIT
cpu_seconds() {  # sets CPU_NOW to the processor time of the finished child processes so far
  times > "$CPU_TIMES"  # in this shell: a subshell would see no children
  CPU_NOW=$(awk 'NR == 2 { t = 0; for (i = 1; i <= 2; i++) { split($i, p, "m"); sub("s", "", p[2]); t += p[1] * 60 + p[2] }
                printf "%.0f", t }' "$CPU_TIMES")
}
stage() { printf '\n== %s\n' "$1"; STAGE_START=$(date +%s); cpu_seconds; STAGE_CPU=$CPU_NOW; }
done_stage() {
  cpu_seconds
  printf '== %s took %ss (processor %ss)\n' "$1" "$(( $(date +%s) - STAGE_START ))" "$(( CPU_NOW - STAGE_CPU ))"
}

BUILD_DIR=${BUILD_DIR:-build/test}
# Let the compiler cache serve every checkout of the project on this machine.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# The tests run one per core; the builds with a job more, so that a core whose step waits (a link
# writing its program, a step of the build's few serial points) finds the next one ready.
JOBS=${JOBS:-$(nproc)}
BUILD_JOBS=${BUILD_JOBS:-$(( JOBS + 1 ))}

if [ "${SKIP_SETUP:-0}" != "1" ]; then
  stage setup; bash scripts/setup.sh; done_stage setup
fi

# The sanitized build with clang (TEST_CC / TEST_CXX name other compilers): with both sanitizers at
# -O0 it compiles the tree in about a third of g++'s processor time (g++ 12's UndefinedBehaviorSanitizer
# alone doubles a unit's time), and its stack-use-after-scope and enum checks reach further.
stage configure
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMIRVANE_SANITIZE=ON -DMIRVANE_TESTS=ON \
  -DCMAKE_C_COMPILER="${TEST_CC:-clang}" -DCMAKE_CXX_COMPILER="${TEST_CXX:-clang++}" \
  -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1"
done_stage configure

stage build
cmake --build "$BUILD_DIR" -j "$BUILD_JOBS"
done_stage build

stage test
# intercept_tls_get_addr=0: the leak checker keeps its own record of the thread-local blocks of
# libraries loaded at run time (the picture and text libraries), and with this system library that
# record can hold a stale entry which crashes its tracer at exit after a long run; those blocks are
# the libraries' own, so they are left unscanned.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS"
done_stage test

# The test files that start threads, built per folder into tsan_<folder> programs (see
# mirvane_thread_tests in cmake/Subsystems.cmake), run under ThreadSanitizer.
if [ "${SKIP_TSAN:-0}" != "1" ]; then
  TSAN_DIR=${TSAN_DIR:-build/tsan}
  stage tsan-build
  cmake -S . -B "$TSAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMIRVANE_TSAN=ON -DMIRVANE_TESTS=ON \
    -DCMAKE_C_COMPILER="${TSAN_CC:-gcc}" -DCMAKE_CXX_COMPILER="${TSAN_CXX:-g++}" -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1"
  cmake --build "$TSAN_DIR" -j "$BUILD_JOBS" --target tsan_tests
  done_stage tsan-build

  stage tsan-test
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp}
  ctest --test-dir "$TSAN_DIR" --output-on-failure -j "$JOBS" -R '^tsan_'
  done_stage tsan-test
fi

# The optimised module: the module, the host program and the two test programs that load it (the
# driver's and the project's), built as a user builds them, without sanitizers; their tests run on it.
# This stage builds with clang (RELEASE_CC / RELEASE_CXX name other compilers): about 30% less
# processor time than g++ for the same targets.
if [ "${SKIP_RELEASE:-0}" != "1" ]; then
  RELEASE_DIR=${RELEASE_DIR:-build/release}
  stage release-build
  cmake -S . -B "$RELEASE_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRVANE_TESTS=ON \
    -DCMAKE_C_COMPILER="${RELEASE_CC:-clang}" -DCMAKE_CXX_COMPILER="${RELEASE_CXX:-clang++}"
  cmake --build "$RELEASE_DIR" -j "$BUILD_JOBS" --target VelloncourtBank mirvane test_driver test_project
  done_stage release-build

  stage release-test
  ctest --test-dir "$RELEASE_DIR" --output-on-failure -j "$JOBS" -R '^(driver(_[0-9]+)?|project)$'
  done_stage release-test
fi
