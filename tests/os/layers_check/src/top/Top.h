/*
 * Declares one function and brings in the headers of mid and low.
 */
#pragma once
#include "mid/Mid.h"
#include "low/Low.h"
int Top();
