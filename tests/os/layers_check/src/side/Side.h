/*
 * Declares one function for side, a layer beside top.
 */
#pragma once
int Side();
