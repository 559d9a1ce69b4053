#include "low/Low.h"
#include "Low.h"
#include <vector>
#include "gen/Generated.h"
// #include "top/Top.h"
/* #include "top/Top.h" */
/*
#include "mid/Mid.h"
*/
#include "mid/Mid.h"  // found: low stands below mid
int Low() { return 1; }
