// A header that uses the system (each line marked "found").
#pragma once

#include <dlfcn.h>  // found

inline void* Next() { return dlsym(RTLD_NEXT, "f"); }  // found
