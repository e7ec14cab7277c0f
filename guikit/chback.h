// The settings screen: background, 3D look, language and preference set, and the
// user's preference file rebuilt. Until it exists only the start-up is here.
#pragma once

// The module's start-up; -1.
int init_chprf();
