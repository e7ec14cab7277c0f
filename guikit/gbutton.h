// Buttons: push, check, radio and resize buttons with their labels and states.
// Until they exist only the start-up is here.
#pragma once

// The module's start-up; -1.
int init_button();
