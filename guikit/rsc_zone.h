// ZONE blocks of the resource files: a text entry zone (or, for the label types, a
// label) collected line by line and declared at the closing bracket only, so that a
// failing block declares nothing.
#pragma once
#include <cstdio>

// The block after its keyword: -1 when the object was declared, 0 on failure.
int read_zone(FILE *fp);
