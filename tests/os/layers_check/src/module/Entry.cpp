/*
 * Adds the results of Top and Side, including both their headers.
 */
#include "top/Top.h"
#include "side/Side.h"
int Entry() { return Top() + Side(); }
