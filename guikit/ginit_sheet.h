// The start-up sheet, shown by a second process while the console starts. Until
// it exists no sheet process runs.
#pragma once

// Ends the sheet process; nothing when none runs.
void hide_init_sheet();
