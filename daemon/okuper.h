// Start of the scheduler program okuper on the backup server (the daemon calls it at
// every 300-second deadline of the clock).
#pragma once
#include <ctime>

// Forks and runs "<product dir>/bin/okuper", with "-b" and the scheduled time in
// lower-case hexadecimal when it is above 0, the daemon's private environment,
// /dev/null on 0 to 2 and no other descriptor of the daemon. The daemon does not wait
// for it. -1 once forked, 0 when the fork failed or the path is too long.
int fork_okuper(std::time_t start_time);
