// Fault switches of the stand-in, kept in the state file "faults": one element per
// switch, FAULT its kind and NAME the transaction it applies to, consumed under the
// state lock. Kinds:
//   STATUS     the next COUNT (default 1) requests answer (STATUS, message); status 1
//              is the server's "file is locked"
//   SCRIPT     the next COUNT (default 1) requests answer the vectors of the scripted
//              answer file FILE (relative paths from the state directory)
//   UNDECLARED the name is not declared by the sessions started while it is there
// Switches of the console's tests, each consumed with the request it applies to
// (COUNT as above), on top of the answer:
//   HOLD       the answer is sent MS milliseconds after the request was logged
//   MESSAGES   VECTORS intermediate vectors of one display message come first
//   GENERATE   the final vector carries a list of ELEMENTS generated elements
//              (NAME "item<n>", and TIME for every other one when TIMED is "yes")
//   CLOSE      the session is closed by the server once the answer is sent
//   STALL      the answer stops, and the service says nothing more until it is ended:
//              AT "HEADER" sends only the header of a vector announcing a full packet,
//              AT "MIDDLE" sends every vector of the answer but the last
#pragma once
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>

// The properties of one consumed switch; empty when none applied.
using FaultSwitch = std::map<std::string, std::string>;

// Consumes one use of the first switch of the kind for the name; the lock is held.
FaultSwitch take_fault(std::string_view kind, std::string_view name);
// The first STATUS or SCRIPT switch of the name, consumed; the lock is held.
FaultSwitch take_request_fault(std::string_view name);
// One use of the first switch of each of the kinds for the name, in one pass over
// the file; the lock is held.
std::map<std::string, FaultSwitch> take_faults(std::initializer_list<std::string_view> kinds, std::string_view name);
// The transactions that UNDECLARED switches name, read in one pass over the file;
// the lock is held.
std::set<std::string, std::less<>> undeclared_names();
