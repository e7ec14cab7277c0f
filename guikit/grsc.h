// Resource files: the search, the lexer and the dispatch of their blocks. Until
// they are read, no patch file is being read.
#pragma once

// Set while the patch resource files are read.
extern int is_reading_patch;
