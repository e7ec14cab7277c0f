// Files that the programs create or rewrite, never through a symbolic link planted at
// their path: opened without following one (a link found is logged and the call
// fails), modes set through the descriptor, and a file rewritten whole written beside
// itself and renamed over the old one, so that a crash never leaves it half written.
#pragma once
#include <sys/types.h>

#include <cstdio>
#include <string>

// open() with O_NOFOLLOW and O_CLOEXEC added to `flags`. A symbolic link at the path
// is logged ("%s is a symbolic link: not opened") and gives -1 with errno ELOOP.
int safe_open(const char *path, int flags, mode_t mode);

// One rewrite of a whole file. rewrite_begin opens a temporary file in the path's
// directory and hands its stream: the new content goes there. The temporary file
// takes `mode` when it is not negative, else the old file's mode (`new_mode` for a
// file not there yet), and, run as the super-user, the old file's owner.
struct file_rewrite {
  FILE *fp = nullptr;
  std::string path;
  std::string tmp;
  // false: the commit renames without flushing the file or its directory to the
  // disk; readers still find the old content or the new one whole, but a crash may
  // lose the new one. For files that need not outlive the machine's run.
  bool flush = true;
};
// The stream, or null (logged): the path is a symbolic link or no regular file, or
// the temporary file cannot be made.
FILE *rewrite_begin(file_rewrite *w, const char *path, mode_t new_mode, int mode = -1);
// The same with a temporary file of a fixed name (made, or emptied when a rewrite cut
// short left it; never through a link).
FILE *rewrite_begin_at(file_rewrite *w, const char *path, const char *tmp, mode_t new_mode, int mode = -1);
// Flushes the content to the disk, renames the temporary file over the path and
// flushes the directory, so that after a crash the path holds the old content or
// the new one, whole. -1 done; 0 failure (logged), the temporary file removed and
// the old file untouched.
int rewrite_commit(file_rewrite *w);
// Drops the temporary file; the old file stays as it was.
void rewrite_abort(file_rewrite *w);
// Flushes the directory that holds path to the disk (a rename in it then survives a
// crash). False when it cannot be (logged).
bool fsync_dir_of(const char *path);

// Tests only: called with the name of each step a rewrite has just taken
// ("begun", "written", "synced", "renamed", "done"), so that a test can stop the
// writer there.
extern void (*rewrite_step_hook)(const char *step);
