// What the test program adds to its start and end: the embedded engine's environment shared by
// every test program that opens a database.
#include "FirebirdTestEnvironment.h"
