// The stand-in's request log, for golden comparisons: one line per session and one
// per transaction with its values in one canonical line each, appended under the
// state lock. Password values never appear: a session line only tells whether one
// came, and list properties named PASSWORD, USER_PASSWORD and ROOT_PASSWORD are masked.
#pragma once
#include <string>

// The values of a vector, each as "<kind>:<value>" separated by blanks:
// I:12  T:"text"  M:"display message"  L:{list-level pairs|[element pairs] ...}
// E:[element pairs]  X:"xml text"  B:<bytes>  N: (not an argument)  ?<type>:
// Texts are escaped (\\ \" \n \t \xNN) so that a line stays one line.
std::string describe_values(int argc, void **values, const int *types);

// "SESSION <service> login=\"<login>\" password=yes|no".
std::string session_line(const char *service, const char *login, bool with_password);
// "<service> <name> v<version> <values> -> <status>" ("-" for an answer without
// status); a refused request is marked: "! " in front and " (<reason>)" after.
std::string request_line(const char *service, const char *name, int version, int argc, void **values,
                         const int *types, int status, const std::string &refusal = "");

// Appends the lines (a request's line and those of the relays it made) and a
// newline to the log file of the state directory, in one write; the caller holds
// the state lock.
void append_request_log(const std::string &lines);
