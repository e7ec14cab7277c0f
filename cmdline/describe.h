// Parameter tables of the commands and their descriptions ("getinfo", "property"),
// and the exception printers that the final report runs with "moreinfo".
#pragma once
#include <cstdint>
#include <string>

#include "cmdline/cmdobj.h"

struct mlcprop {
  const char *name;
  std::int32_t type;
  const void *values;  // integers: {min, max}; strings: null-ended words; or null
  const char *comment;
};

enum : std::int32_t {
  MLCPROP_INTEGER = 0x101,
  MLCPROP_IDENT = 0x201,
  MLCPROP_DATE = 0x301,
  MLCPROP_STRING = 0x1002,
  MLCPROP_NAME = 0x2002,
  MLCPROP_BOOLEAN = 0x3002,
};

// The debug commands' table, without rows.
extern const mlcprop debug_proptab[];

// The getinfo path: prints and ends the run (0, or 22).
[[noreturn]] void mlcprop_info(mlcobj *o);
// Appends a parameter list (name null or empty) or one parameter's description to
// out; with out null, prints it on standard output.
int mlcprop_disp(mlcobj *o, const mlcprop *table, const char *name, std::string *out);

int mlcexcept_disp_values(mlcobj *o);
int mlcexcept_disp_parameters(mlcobj *o);
int mlcexcept_connection_error(mlcobj *o);
int mlcexcept_no_curses(mlcobj *o);
int mlcexcept_exception(mlcobj *o);
int mlc_tape_exception();
