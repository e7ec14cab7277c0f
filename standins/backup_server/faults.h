// Fault switches of the stand-in, kept in the state file "faults": one element per
// switch, FAULT its kind and NAME the transaction it applies to, consumed under the
// state lock. Kinds:
//   STATUS     the next COUNT (default 1) requests answer (STATUS, message); status 1
//              is the server's "file is locked"
//   SCRIPT     the next COUNT (default 1) requests answer the vectors of the scripted
//              answer file FILE (relative paths from the state directory)
//   UNDECLARED the name is not declared by the sessions started while it is there
#pragma once
#include <map>
#include <string>
#include <string_view>

// The properties of one consumed switch; empty when none applied.
using FaultSwitch = std::map<std::string, std::string>;

// Consumes one use of the first switch of the kind for the name; the lock is held.
FaultSwitch take_fault(std::string_view kind, std::string_view name);
// The first STATUS or SCRIPT switch of the name, consumed; the lock is held.
FaultSwitch take_request_fault(std::string_view name);
// True while an UNDECLARED switch names the transaction; the lock is held.
bool left_undeclared(std::string_view name);
