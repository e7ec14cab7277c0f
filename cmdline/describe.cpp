// Descriptions of parameter tables (the getinfo path and the value and parameter
// exception printers) and the other exception printers of the final report.
#include "cmdline/describe.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cmdline/comtab.h"
#include "cmdline/mlcutil.h"
#include "cmdline/options.h"
#include "cmdline/session.h"
#include "runtime/hooks.h"

// Turns parameter tables into help text and prints the closing messages of a failed run. The
// append functions build the text piece by piece, and mlcprop_disp chooses between the whole list
// and one parameter, then either leaves the text in the caller's string or prints it. The getinfo
// path uses it to print and end the run; the exception printers use it to fill a string, which
// they send to a stream chosen from the session's state. Each table must end with an entry whose
// name is null, since that is what stops the walks.
const mlcprop debug_proptab[] = {{nullptr, 0, nullptr, nullptr}};

// Two passes are needed: the longest name must be known before the first one is laid out. A table
// with only the end entry gives the headings and no names.
static void append_list(const mlcprop *table, std::string &text) {
  text += "\nParameters list :\n----------------\n";
  size_t width = 0;
  for (const mlcprop *p = table; p->name; ++p) width = std::max(width, std::strlen(p->name));
  myscreenprint_reset();
  for (const mlcprop *p = table; p->name; ++p) myscreenprint(static_cast<int>(width), 3, text, p->name);
  text += "\n----------------\n";
}

// Lays the words out three to a row. With the longest word 8 characters long, cells are 11 wide,
// and eight words fill rows of 3, 3 and 2.
static void append_words(const char *const *words, std::string &text) {
  size_t width = 0;
  for (const char *const *w = words; *w; ++w) width = std::max(width, std::strlen(*w));
  for (int i = 0; words[i]; ++i) {
    std::string entry = words[i];
    // The last word is tested first, so a list of exactly three or six words does not end with an
    // indented empty row.
    if (!words[i + 1]) {
      text += entry + "\n";
    } else if (i % 3 == 2) {
      // The 12 spaces are the length of "Value     : ", which puts further rows under the first
      // word.
      text += entry + "\n" + std::string(12, ' ');
    } else {
      entry.resize(std::max(entry.size(), width + 3), ' ');
      text += entry;
    }
  }
}

// The type decides how the untyped values pointer is read, so a table entry must pair them
// correctly: two ints for an integer, an array of words ended by null for a string. The other
// types do not look at values.
static void append_value(const mlcprop &p, std::string &text) {
  switch (p.type) {
    case MLCPROP_INTEGER:
      text += "Type      : integer\n";
      if (p.values) {
        // Element 0 is the minimum and element 1 the maximum, so {1, 128} prints 1 and 128.
        const auto *range = static_cast<const int *>(p.values);
        text += "Min.Value : " + std::to_string(range[0]) + "\n";
        text += "Max.Value : " + std::to_string(range[1]) + "\n";
      } else {
        text += "Value     : \n";
      }
      break;
    case MLCPROP_IDENT:
      text += "Type      : identifier\nValue     : value must be an Okumen object identifier.\n";
      break;
    case MLCPROP_DATE:
      text += "Type      : date\nValue     : value must be a date YYYY/MM/DD.\n";
      break;
    case MLCPROP_STRING:
      text += "Type      : string\nValue     : ";
      if (p.values && *static_cast<const char *const *>(p.values))
        append_words(static_cast<const char *const *>(p.values), text);
      else
        text += "\n";
      break;
    case MLCPROP_NAME:
      text += "Type      : string\nValue     : value will or must be an Okumen object name.\n";
      break;
    case MLCPROP_BOOLEAN:
      text += "Type      : boolean\nValue     : YES or NO\n";
      break;
    default:
      break;
  }
}

// Only a null table gives -1; an unknown name is answered with a message and the list, and still
// returns 0. Names are compared with case. A caller's string is appended to, not cleared.
int mlcprop_disp(mlcobj *o, const mlcprop *table, const char *name, std::string *out) {
  if (!table) return -1;
  std::string own;
  std::string &text = out ? *out : own;
  if (!name || !*name) {
    append_list(table, text);
  } else {
    const mlcprop *p = table;
    while (p->name && std::strcmp(p->name, name) != 0) ++p;
    if (p->name) {
      text += "\nParameter information:\n----------------------\nParameter : " + std::string(name) + "\n";
      append_value(*p, text);
      if (p->comment) {
        text += "Comment   : " + std::string(p->comment);
      } else {
        // Without a comment of its own, the entry refers the user to the usage of the current
        // command; a null object or action becomes empty text.
        const char *obj = mlcobj_object(o), *act = mlcobj_type(o);
        text += "Comment   : Need more help. Try #okuc -usage -" + std::string(obj ? obj : "") + " -" + (act ? act : "");
      }
      text += "\n----------------------\n";
    } else if (out) {
      // In a caller's string the refusal comes before the list; on standard output it comes after
      // it, as the last thing printed.
      text += "\nParameter <" + std::string(name) + "> is not allowed !\n";
      append_list(table, text);
    } else {
      append_list(table, text);
      text += "\nParameter <" + std::string(name) + "> is not allowed !\n";
    }
  }
  if (!out) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
  return 0;
}

void mlcprop_info(mlcobj *o) {
  const int state = mlcsess_state(psess);
  // 22 stands unless a description is really printed, so a command without a row or without a
  // table also ends the run with 22.
  int status = 22;
  if (!(state & MLC_ST_OBJECT)) {
    mlcobj_fail(o, 32);
  } else if (!(state & MLC_ST_ACTION)) {
    mlcobj_fail(o, 33);
  } else if (const mlc_command *row = mlc_block(o, mlcobj_object(o), mlcobj_type(o))) {
    // A null or empty property makes mlcprop_disp list all the parameters of the row.
    if (row->proptab && mlcprop_disp(o, row->proptab, mlcobj_property(o), nullptr) == 0) {
      mlcobj_set_error(o, 0);
      status = 0;
    }
  }
  mlcsess_set_exit_status(psess, status);
  myexit(status);
}

// Exception printers write to standard error, or with "noinfo" only to the verbose
// stream.
static FILE *except_stream(mlcobj *o) {
  if (mlcsess_state(psess) & MLC_ST_NOINFO) return mlcobj_mystderr(o);
  return stderr;
}

static int print(mlcobj *o, const std::string &text) {
  // A null stream drops the message silently, and the result is 0 either way.
  if (FILE *f = except_stream(o)) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fflush(f);
  }
  return 0;
}

// Describes the parameter that caused the error; when none was recorded, the whole list is shown
// instead. -1 means that the command has no row or no table to describe.
int mlcexcept_disp_values(mlcobj *o) {
  const mlc_command *row = mlcobj_block(o);
  if (!row || !row->proptab) return -1;
  std::string text;
  if (mlcprop_disp(o, row->proptab, mlcobj_argerror(o), &text) < 0) text = "Okuc can't retreive values list !\n";
  return print(o, text);
}

// The null name asks mlcprop_disp for the full list, whichever parameter failed.
int mlcexcept_disp_parameters(mlcobj *o) {
  const mlc_command *row = mlcobj_block(o);
  if (!row || !row->proptab) return -1;
  std::string text;
  if (mlcprop_disp(o, row->proptab, nullptr, &text) < 0) text = "Okuc can't retreive parameters list !\n";
  return print(o, text);
}

int mlcexcept_connection_error(mlcobj *o) {
  return print(o,
               "\n"
               "An error occured during the connection to the backup \n"
               "server. Please, verify that the backup server name,\n"
               "login and password information exist and are correctly\n"
               "set. Try the following command,\n"
               "\n"
               "\t#okuc -debug -who\n"
               "\n"
               "It helps you by printing the preference file used, and its\n"
               "content with all the login information.\n"
               "\n");
}

int mlcexcept_no_curses(mlcobj *o) {
  return print(o,
               "\n"
               "The curses printing mode is no more available. Please, \n"
               "remove the '-curses' option from the command line or \n"
               "unset the OKUC_USE_CURSES environment variable. A new \n"
               "Okuc manual is downloadable from the Okumen web site.\n"
               "\n"
               "   https://www.example.com/okumen/manuals\n"
               "\n");
}

// The error text goes to the log at every call, but the user sees a line only when the object
// carries a comment.
int mlcexcept_exception(mlcobj *o) {
  char *text = mlcobj_error_string(o);
  OKU_LOG(40, MLC_MOD_DESCRIBE, 1, "BAD END (mlc_error=[%d] , message=[%s]).", mlcobj_error(o), text ? text : "");
  // The error string belongs to the caller, so it is released here once the log call has used it.
  std::free(text);
  const char *comment = mlcobj_comment(o);
  if (comment) return print(o, "okuc : " + std::string(comment) + "\n");
  return 0;
}

int mlc_tape_exception() {
  OKU_LOG(40, MLC_MOD_DESCRIBE, 2, "NORMAL END.");
  return 0;
}
