// Resource files: the search, the lexer and the dispatch of their blocks; the
// keyword classifier that the preference reader shares. Until the blocks are
// read, no patch file is being read.
#pragma once

// Set while the patch resource files are read.
extern int is_reading_patch;

// The token number of a word: a reserved word's number (NOM is NAME, 28; a word
// beginning with "{" 36, with "}" 35), 49 for a registered preference keyword
// (then mypref designates it), 55 for any other word, 0 when the keyword table
// cannot be filled.
int mygetlex(const char *word);
