// Assistants: screens that lead the operator through steps with before and after
// hooks and a history. Until they exist only the start-up is here.
#pragma once

// The module's start-up; -1.
int init_assist();
