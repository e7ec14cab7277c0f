// Line input from a descriptor in a modal wait with time-outs. Until it exists no
// line input reads.
#pragma once

// Reads what the line input's descriptor holds, for the wait of that nesting level.
void gioget_input_something(int level);
