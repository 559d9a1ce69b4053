// The standard regular expressions for the tests. g++ 12 and 13 report a false "may be used
// uninitialized" inside the library's own regex automaton (a std::function member of a state it
// moves; GCC bug 105616) when optimizing with the sanitizers; the warning is silenced for this
// header alone, so that it still reports in the code of the project (clang has no such warning).
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#else
#include <regex>
#endif
