// Tips: the one tip window shown after a delay over buttons, icons and panels.
// Until it exists only the start-up is here.
#pragma once

// The module's start-up; -1.
int init_tip();
