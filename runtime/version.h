// The product's name-and-version text, one build constant shared by every program
// (answers to "--version", the daemon's version line, host registration).
#pragma once

extern const char *const oku_version;
