// The yes-or-no question asked on the terminal: the question on standard output,
// one line of answer from standard input. Programs without a display (the network
// check) use it as it is; it depends on nothing but the C library.
#pragma once

// Longest answer looked at; the rest of a longer line is read and dropped.
constexpr int ASKOK_LINE_MAX = 127;

// Writes the question on standard output (flushed) and reads one line from standard
// input. When standard input is a terminal, what was typed before the question is
// discarded first; answers piped in are kept, one line per question. Returns -1
// when the line begins with "y" or "Y", 0 when it begins with any other character;
// an empty line, or one that begins with a carriage return, asks again. At the end
// of the input, or when it cannot be read, the answer is 0 (no). The key names the
// question for callers that also show it elsewhere; the terminal does not use it.
int askok(const char *question, const char *key = nullptr);
