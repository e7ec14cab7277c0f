// Child processes and pipes: shell commands run in child processes, their output
// read and their cancelling. Until they exist only the start-up is here.
#pragma once

// The module's start-up; -1.
int init_proc();
