#include "top/Top.h"
#include "side/Side.h"  // found: side is beside top, not below it
int Top() { return Mid() + Low(); }
