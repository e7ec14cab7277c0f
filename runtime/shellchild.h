// A shell command started in a child process on three pipes: "/bin/sh" "-c" with
// the private environment, its standard streams on the pipes. The daemon and the
// toolkit both start their commands here and report failures in their own ways.
#pragma once
#include <sys/types.h>

#include <cstdio>

// Why no child was started.
enum shell_child_fail { SHELL_CHILD_STARTED = 0, SHELL_CHILD_NO_PIPE = 1, SHELL_CHILD_NO_FORK = 2 };

// The parent's ends of a started command's pipes; -1 when not made.
struct shell_child {
  pid_t pid = 0;   // 0 when no child was started
  int in = -1;     // write end of the command's standard input
  int out = -1;    // read end of its standard output (and of its error when merged)
  int err = -1;    // read end of its standard error pipe (empty when merged)
  shell_child_fail fail = SHELL_CHILD_STARTED;
};

// Called in the child when the shell could not be executed, before the child ends
// with status 128; the child's standard streams are already the pipes. Only calls
// that are safe after a fork belong here.
using shell_exec_failed = void (*)(const char *command, int err);

// Makes the three pipes and forks. In the child: standard input from the input pipe,
// standard output into the output pipe, standard error into the error pipe when
// own_error is set and else into the output pipe; every other end of the pipes
// closed; then "/bin/sh" "-c" command with myenviron (the process environment while
// it is unset). In the parent the child's ends are closed and the three others
// handed back. On failure nothing is left open and fail says why.
shell_child start_shell_child(const char *command, bool own_error, shell_exec_failed on_exec_failed);

// Hands a started child's ends over as streams to the slots given ("w" for the
// input, "r" for the output and error) and closes the ends nobody asked for.
void shell_child_streams(const shell_child &c, FILE **in, FILE **out, FILE **err);
