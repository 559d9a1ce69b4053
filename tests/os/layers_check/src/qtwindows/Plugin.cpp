#include "low/Low.h"  // found: the plugin knows only the class library
int Plugin() { return 0; }
