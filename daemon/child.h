// What every process the daemon forks does before it runs a program: take the
// mapped identity (supplementary groups, group, user, in that order, any failure
// being fatal) and keep no descriptor of the daemon's but the ones it is given.
#pragma once
#include <sys/types.h>

// The identity a child is to take, looked up by the daemon before it forks, so that
// the child reads no user or group file and changes as little of the memory it
// shares with the daemon as it can before it runs its program.
struct child_identity {
  uid_t uid;
  gid_t gid;
  // The supplementary groups (those of the user's entry, plus the group); -1 when
  // they did not fit here, and the child looks them up by the user's name itself.
  int ngroups;
  gid_t groups[256];
  char name[256];
};

// Fills the identity of the user and group (the groups only when running as the
// super-user, who alone can set them). Always succeeds.
void child_prepare_identity(child_identity *id, uid_t uid, gid_t gid);

// Switches the process to the identity: when running as the super-user, the
// supplementary groups, then the group, then the user; otherwise only a change to the
// ids it already may take. -1 done, 0 when any step failed (the caller ends the
// process then, running nothing).
int child_take_identity(const child_identity *id);

// Closes every descriptor from `from` on, and forgets the log's lock descriptor when
// it was among them (the log opens it again at its next line).
void child_close_from(int from);

// Puts "/dev/null" on descriptors 0, 1 and 2. -1, or 0 when it cannot be opened.
int child_null_stdio();

// Gives every signal its default action and unblocks them all, so that the program
// started next inherits none of the daemon's signal settings.
void child_default_signals();
