/*
 * Declares one function for low, the layer below mid and top.
 */
#pragma once
int Low();
