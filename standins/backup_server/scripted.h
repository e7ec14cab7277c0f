// Scripted answers of the stand-in: a text file of answer vectors that a fault
// switch puts in place of a row's own answer. One line each, "#" lines and empty
// lines ignored:
//   more | last    begins a vector with the last flag clear | set
//   int <n>        a DTS_INT4
//   text <text>    a DTS_ASCIIZ (the rest of the line, as it is)
//   msg <text>     a DTS_DSP_MESSAGE (the rest of the line, as it is)
//   list <file>    a DTS_LIST read from a property-list text file
//   xml <file>     a DTS_XML read from an XML file
// Files are found from the script's own directory when relative.
#pragma once
#include <string>

#include "standins/backup_server/reply.h"

// Reads the script into reply; false with the reason in why.
bool load_script(const std::string &path, Reply &reply, std::string &why);
