// What the command families' handlers share: the validate switch, the three error
// forms of a handler, look-ups in the run's server lists, identifiers as "%x" text,
// and the list commands' output fields.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "cmdline/cmdobj.h"

struct okuc_handle;
struct plist;
struct plist_elem;

// Log module of the command families' handlers.
constexpr int MLC_MOD_FAMILY = 3902;

// Runs a handler's body between the "Entering." and "NORMAL END." or "BAD END." log
// lines; a failure also gets the hint comment, when there is one. The body's result.
int mlc_run_handler(mlcobj *o, int (*body)(mlcobj *), const char *hint = nullptr);

// A list the handler owns, released with it.
struct mlc_list_release {
  void operator()(plist *list) const;
};
using mlc_owned_list = std::unique_ptr<plist, mlc_list_release>;

// True when the command line holds "validate": checks run, changes are not sent.
bool mlc_validating();

// The handler failures; each returns -1. A failed call, fetch or append (200); a
// missing parameter (201, the parameters printer); a refused or unknown value (203,
// the values printer).
int mlc_fail_call(mlcobj *o);
int mlc_fail_missing(mlcobj *o, const char *param);
int mlc_fail_value(mlcobj *o, const char *param);

// True when word is one of the null-ended words, compared whole and case-sensitive.
bool mlc_word_in(const char *word, const char *const *words);

// The value of an element's property, null when absent.
const char *mlc_elem_value(plist_elem *e, const char *name);
// The first element whose property equals text as a whole, case-sensitive; null
// when none (or when text or list is null).
plist_elem *mlc_find(plist *list, const char *name, const char *text);
// Reads an identifier as "%x" does: hexadecimal digits after an optional "0x" or
// "0X", within 32 bits; false for anything else (empty, a sign, blanks, other
// characters, a prefix alone). Every identifier that okuc reads as a number is
// read here; look-ups in the server's lists still compare the typed text whole.
bool mlc_read_id(const char *text, std::uint32_t &id);
// Whether an object tag may be used: letters, digits, ".", "_" and "-" only, and
// neither "." nor "..". A tag names the object on the server and its pipe in /tmp,
// so it must never name a path.
bool mlc_tag_allowed(const char *tag);

// Where a command writes its own output: the "-O" file, opened for writing as the
// results are (mlc_open_outputfile: created with mode 0660, truncated, never through
// a symbolic link), else standard output. The file is closed with it.
class mlc_output {
 public:
  mlc_output() = default;
  ~mlc_output();
  mlc_output(const mlc_output &) = delete;
  mlc_output &operator=(const mlc_output &) = delete;
  // 0, or -1 with error 100 and the file's name on the command.
  int open(mlcobj *o);
  // Writes the whole text (on after short writes); false on failure.
  bool write(const char *text, std::size_t size);

 private:
  int fd_ = 1;
  bool owned_ = false;
};

// The identifier text of the object that a name or an identifier parameter names in
// a run's list: by name, the idprop of the element of that NAME (else 203 nameparam);
// else by identifier, the text when an element has it as idprop (else 203 idparam);
// neither given: 201 nameparam. Null with the error on the command.
const char *mlc_listed_id(mlcobj *o, plist *list, const char *nameparam, const char *idprop, const char *idparam);

// Names one object of a run's list for delete, modify and the like: by its name
// (the element with that NAME must have idprop, else 203 name) or, without a name,
// by its identifier (the text must be the idprop of an element, else 203 idparam);
// neither given: 201 name. 0 with id set, or -1 with the error on the command.
int mlc_name_object(mlcobj *o, plist *list, const char *idprop, const char *idparam, std::uint32_t &id);

// A family's list command: with its identifier parameter (a whole "%x" text, else
// 203 for it) that object, not checked against the run's list; else with "name" the
// object of that NAME in the refreshed list (which must have idprop, else 203 name);
// else every object. Nothing is fetched under validate but the list; results as
// mlc_put_answer writes them.
struct mlc_list_family {
  const char *idparam;
  const char *idprop;
  plist **list;
  int (*buffer)(mlcobj *, int);
  int (*all)(okuc_handle *, plist **);
  int (*one)(okuc_handle *, plist **, std::uint32_t);
};
int mlc_list_objects(mlcobj *o, const mlc_list_family &f);

// Fills or refreshes one of the run's server lists: when *global is null or refresh
// is set, fetch's answer replaces it. 0, or -1 with error 200 on the command.
int mlc_buffer_list(mlcobj *o, plist **global, int refresh, int (*fetch)(okuc_handle *, plist **));

// The fields the "OUT" pairs of the filter box ask for: "name" and the identifier
// field; names alone when none asks for either.
struct mlc_fields {
  bool names;
  bool ids;
};
mlc_fields mlc_output_fields(mlcobj *o, const char *idfield);
// Takes over the answer of a list call (called: the wrapper's result) and writes
// the results: error 200 when the call failed, else mlc_put_one's or
// mlc_put_listing's with the fields the filter box asks for.
int mlc_put_answer(mlcobj *o, int called, plist *answer, bool one, const char *idprop, const char *idfield);
// Results of a list of objects: per element with NAME, "name" then the identifier
// field (from the identifier property) as asked. 0, or -1 with error 200.
int mlc_put_listing(mlcobj *o, plist *list, mlc_fields f, const char *idprop, const char *idfield);
// Results of one object's description: the whole description when names are asked
// and it has NAME, then the identifier field. 0, or -1 with error 200.
int mlc_put_one(mlcobj *o, plist *desc, mlc_fields f, const char *idprop, const char *idfield);
