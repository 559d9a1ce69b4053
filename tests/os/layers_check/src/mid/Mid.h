/*
 * Declares one function and passes low's header on to its includers.
 */
#pragma once
#include "low/Low.h"
int Mid();
