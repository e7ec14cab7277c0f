// Line input from a descriptor in a modal wait with time-outs. Until it exists no
// line input reads.
#pragma once

// Reads what the line input's descriptor holds, for the wait of that nesting level.
void gioget_input_something(int level);
// The descriptor of the running line input, which the wait loop watches too; -1
// when no line input reads.
int gioget_fd();
// select failed on the line input's descriptor: the line input ends with the error.
void gioget_select_failed(int err);
// The module's start-up; -1.
int init_gio();
