// BUTTON blocks of the resource files: the values of one button collected line by
// line and the button declared at the closing bracket only, so that a failing block
// declares nothing.
#pragma once
#include <cstdio>

// The block after its keyword: -1 when the button was declared, 0 on failure.
int read_button(FILE *fp);
