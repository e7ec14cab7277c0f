// What every process the daemon forks does before it runs a program: take the
// mapped identity (supplementary groups, group, user, in that order, any failure
// being fatal) and keep no descriptor of the daemon's but the ones it is given.
#pragma once
#include <sys/types.h>

// Switches the process to the user and group: when running as the super-user, the
// user's supplementary groups (those of its entry, plus the group), then the group,
// then the user; otherwise only a change to the ids it already may take. -1 done,
// 0 when any step failed (the caller ends the process then, running nothing).
int child_take_identity(uid_t uid, gid_t gid);

// Closes every descriptor from `from` on, and forgets the log's lock descriptor when
// it was among them (the log opens it again at its next line).
void child_close_from(int from);

// Puts "/dev/null" on descriptors 0, 1 and 2. -1, or 0 when it cannot be opened.
int child_null_stdio();

// Gives every signal its default action and unblocks them all, so that the program
// started next inherits none of the daemon's signal settings.
void child_default_signals();
