// Child processes and pipes: shell commands run in child processes on pipes, a
// command bound to a toolkit object whose output arrives as GM_INPUT and is taken
// line by line, its end or cancelling told by GM_PROC_DONE.
#pragma once
#include <sys/types.h>

#include <cstdio>

#include "guikit/glib.h"

constexpr int PROC_BUFSIZE = 512;

// One standard stream of a child, as this process sees it.
struct proc_file {
  int fd;                       // this process's end of the pipe
  char buf[PROC_BUFSIZE + 1];   // read and not yet taken, terminated
  int pos;                      // first byte not yet taken
  int count;                    // bytes in buf
  int state;                    // PROC_FILE_OPEN, or PROC_FILE_ENDED once the output ended
};
constexpr int PROC_FILE_OPEN = 1, PROC_FILE_ENDED = 2;

// A command run for an object; owned by the caller, one command at a time.
struct proc_record {
  proc_file in;       // the child's standard input (the caller writes to in.fd)
  proc_file out;      // its standard output
  proc_file err;      // its standard error
  int pid;            // 0 when no command runs
  gui_object *obj;    // receives GM_INPUT (lparam the record) and GM_PROC_DONE
};

// Starts "/bin/sh" "-c" command with the private environment. Each out-parameter
// given (set to 0 first) receives an end: the write end of the command's standard
// input, the read ends of its output and error; without an error end, the error goes
// into the output pipe. The child's pid, or 0 ("Can't create pipe" or "Fork error"
// under FORK_ERR).
pid_t proc_pipe_open(const char *command, int *in, int *out, int *err);
// The same with streams: "w" for the input, "r" for the output and error. When the
// shell cannot be executed the child writes "\r\nerror execlp\r\n" on its standard
// error and ends with status 128.
pid_t extpopen(const char *command, FILE **in, FILE **out, FILE **err);
// Waits for any child to end: its pid with its exit code in *status, or -2 there for
// a death by signal; a stopped child is waited for again. -1 at once without child.
int proc_pipe_wait(int *status);
// close's answer.
int proc_pipe_close(int fd);
// The record open on the descriptor, empty; -1.
int declare_file(int fd, proc_file *file);

// Starts the command for the object: its output watched for the object with the
// record as data. -1, or 0 ("Perhaps another process is already running" logged, or
// "Can't execute command `%s'" under CANT_EXEC).
int i_start_process(const char *command, gui_object *obj, proc_record *p);
// The same for the object of that name; 0 when there is none.
int start_process(const char *command, const char *name, proc_record *p);
// Reads the waiting output behind what is not yet taken: -1, or 0 when the output
// ended (the command is then cancelled).
int proc_read_desc(proc_record *p);
// Takes the next line (without its line feed, cut at size - 1 bytes) into line: -1,
// or 0 with an empty line when no whole line is there yet. A buffer full without line
// feed, and the last bytes once the output ended, count as a line.
int proc_get_line(proc_record *p, char *line, int size);
// Stops the command (SIGTERM, then SIGKILL, each with a short grace to end), tells
// the object GM_PROC_DONE: -1 when the command is gone; 0 for an idle record, or when
// it outlived both ("Can't cancel proc %d" under BAD_PROC).
int proc_cancel(proc_record *p);
// -1.
int init_proc();
