// Pieces every command family's handlers are built from.
#include "cmdline/handler_kit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmdline/argbox.h"
#include "cmdline/describe.h"
#include "cmdline/paramtext.h"
#include "cmdline/session.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

// Runs each handler body between log lines and supplies the steps such bodies share: reading
// parameters, finding objects in server lists, setting errors and appending results. A listing
// resolves an optional object, stops there under validate, then hands the server's answer to
// mlc_put_answer, which picks fields from the filter box and fills the result box. Errors are
// recorded on the command where they are found, so callers just pass the failure up. Cached lists
// belong to the run, while an answer is released once its results are written.
int mlc_run_handler(mlcobj *o, int (*body)(mlcobj *), const char *hint) {
  OKU_LOG(40, MLC_MOD_FAMILY, 1, "Entering.");
  const int rc = body(o);
  if (rc < 0) {
    if (hint) mlcobj_set_comerror(o, hint);
    OKU_LOG(10, MLC_MOD_FAMILY, 2, "BAD END.");
  } else {
    OKU_LOG(40, MLC_MOD_FAMILY, 3, "NORMAL END.");
  }
  return rc;
}

void mlc_list_release::operator()(plist *list) const { freelist(list); }

bool mlc_validating() { return (mlcsess_state(psess) & MLC_ST_VALIDATE) != 0; }

int mlc_fail_call(mlcobj *o) {
  mlcobj_fail(o, 200);
  return -1;
}

int mlc_fail_missing(mlcobj *o, const char *param) {
  mlcobj_fail(o, 201, param);
  mlcobj_set_exception(o, mlcexcept_disp_parameters);
  return -1;
}

int mlc_fail_value(mlcobj *o, const char *param) {
  mlcobj_fail(o, 203, param);
  mlcobj_set_exception(o, mlcexcept_disp_values);
  return -1;
}

bool mlc_word_in(const char *word, const char *const *words) {
  for (; *words; ++words)
    if (std::strcmp(word, *words) == 0) return true;
  return false;
}

const char *mlc_elem_value(plist_elem *e, const char *name) {
  // A null element yields null, so a mlc_find result can be passed in unchecked.
  char **v = e ? xgetprop(e, name) : nullptr;
  return v ? *v : nullptr;
}

plist_elem *mlc_find(plist *list, const char *name, const char *text) {
  if (!list || !text) return nullptr;
  for (plist_elem *e = list->elems; e && !plist_is_end_marker(e); e = e->next) {
    const char *v = mlc_elem_value(e, name);
    if (v && std::strcmp(v, text) == 0) return e;
  }
  return nullptr;
}

bool mlc_read_id(const char *text, std::uint32_t &id) {
  // Reading text[1] stays in bounds: after a '0' there is at least the terminator. "0x1F" goes on
  // as "1F" and gives 31.
  if (text && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
  const size_t n = text ? std::strlen(text) : 0;
  // Eight hexadecimal digits are exactly 32 bits, so the conversion below cannot overflow. Nine
  // digits are refused even when the leading ones are zeros.
  if (n == 0 || n > 8) return false;
  for (size_t i = 0; i < n; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  // strtoul alone would accept blanks, a sign or another prefix; the digit check has already
  // excluded them, so "0x0x1" fails.
  id = static_cast<std::uint32_t>(std::strtoul(text, nullptr, 16));
  return true;
}

bool mlc_tag_allowed(const char *tag) {
  if (!tag || !*tag || std::strcmp(tag, ".") == 0 || std::strcmp(tag, "..") == 0) return false;
  for (const char *c = tag; *c; ++c)
    if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '.' ||
          *c == '_' || *c == '-'))
      return false;
  return true;
}

mlc_output::~mlc_output() {
  if (owned_) ::close(fd_);
}

int mlc_output::open(mlcobj *o) {
  // A negative position leaves standard output in place, which the destructor does not close.
  if (mlcsess_outputfile_pos(psess) < 0) return 0;
  const char *name = mlcsess_outputfile(psess);
  const int fd = name && *name ? mlc_open_outputfile(name, O_WRONLY) : -1;
  if (fd < 0) {
    mlcobj_fail(o, 100, name ? name : "");
    return -1;
  }
  fd_ = fd;
  owned_ = true;
  return 0;
}

bool mlc_output::write(const char *text, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd_, text, size);
    if (n < 0 && errno == EINTR) continue;
    // A zero result counts as failure too, otherwise the loop could repeat without progress.
    if (n <= 0) return false;
    text += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The name wins when both parameters are given. An identifier found by name points into the list,
// so it must be used before that list is refreshed or freed.
const char *mlc_listed_id(mlcobj *o, plist *list, const char *nameparam, const char *idprop, const char *idparam) {
  mlc_argbox *in = mlcobj_argbox(o);
  if (const char *name = mlc_argbox_get(in, nameparam)) {
    const char *id = mlc_elem_value(mlc_find(list, "NAME", name), idprop);
    if (!id) mlc_fail_value(o, nameparam);
    return id;
  }
  const char *text = mlc_argbox_get(in, idparam);
  if (!text) {
    mlc_fail_missing(o, nameparam);
    return nullptr;
  }
  // The comparison is textual: "0x1f" does not match a listed "1f", although mlc_read_id reads
  // both as 31.
  if (!mlc_find(list, idprop, text)) {
    mlc_fail_value(o, idparam);
    return nullptr;
  }
  return text;
}

int mlc_name_object(mlcobj *o, plist *list, const char *idprop, const char *idparam, std::uint32_t &id) {
  const char *text = mlc_listed_id(o, list, "name", idprop, idparam);
  if (!text) return -1;
  // The error names the parameter that supplied the text, and the name has precedence.
  if (!mlc_read_id(text, id)) return mlc_fail_value(o, mlc_argbox_get(mlcobj_argbox(o), "name") ? "name" : idparam);
  return 0;
}

// Here the identifier wins over the name, the reverse of mlc_listed_id.
int mlc_list_objects(mlcobj *o, const mlc_list_family &f) {
  mlc_argbox *in = mlcobj_argbox(o);
  const char *idtext = mlc_argbox_get(in, f.idparam);
  const char *name = mlc_argbox_get(in, "name");
  std::uint32_t id = 0;
  bool one = true;
  if (idtext) {
    if (!mlc_read_id(idtext, id)) return mlc_fail_value(o, f.idparam);
  } else if (name) {
    if (f.buffer(o, 1) < 0) return -1;
    // The list pointer is read only after the refresh, which may replace it. An unknown name, a
    // missing property and an unreadable identifier all end in this one error, since mlc_read_id
    // refuses null.
    if (!mlc_read_id(mlc_elem_value(mlc_find(*f.list, "NAME", name), f.idprop), id)) return mlc_fail_value(o, "name");
  } else {
    one = false;
  }
  if (mlc_validating()) return 0;
  plist *answer = nullptr;
  const int called = one ? f.one(mlcobj_pokuc(o), &answer, id) : f.all(mlcobj_pokuc(o), &answer);
  return mlc_put_answer(o, called, answer, one, f.idprop, f.idparam);
}

int mlc_buffer_list(mlcobj *o, plist **global, int refresh, int (*fetch)(okuc_handle *, plist **)) {
  if (*global && !refresh) return 0;
  plist *fresh = nullptr;
  // Fetching into a separate pointer keeps the old list usable when a refresh fails; whatever a
  // failed call left behind is freed.
  if (!fetch(mlcobj_pokuc(o), &fresh)) {
    if (fresh) freelist(fresh);
    return mlc_fail_call(o);
  }
  // Elements and values taken from the previous list become invalid here.
  if (*global) freelist(*global);
  *global = fresh;
  return 0;
}

mlc_fields mlc_output_fields(mlcobj *o, const char *idfield) {
  mlc_argbox *filter = mlcobj_filterbox(o);
  mlc_fields f{false, false};
  for (int i = mlc_argbox_getfrom(filter, "OUT", 0); i >= 0; i = mlc_argbox_getfrom(filter, "OUT", i + 1)) {
    const char *v = mlc_argbox_getval(filter, i);
    if (v && std::strcmp(v, "name") == 0) f.names = true;
    if (v && std::strcmp(v, idfield) == 0) f.ids = true;
  }
  // Words that match neither field do not count, so a filter holding only such words still gives
  // names.
  if (!f.names && !f.ids) f.names = true;
  return f;
}

int mlc_put_listing(mlcobj *o, plist *list, mlc_fields f, const char *idprop, const char *idfield) {
  mlc_argbox *res = mlcobj_resbox(o);
  for (plist_elem *e = list ? list->elems : nullptr; e && !plist_is_end_marker(e); e = e->next) {
    const char *name = mlc_elem_value(e, "NAME");
    // An element without NAME is skipped even when only identifiers are asked for.
    if (!name) continue;
    if (f.names && mlc_argbox_add(res, "name", name) < 0) return mlc_fail_call(o);
    const char *id = mlc_elem_value(e, idprop);
    if (f.ids && id && mlc_argbox_add(res, idfield, id) < 0) return mlc_fail_call(o);
  }
  return 0;
}

int mlc_put_one(mlcobj *o, plist *desc, mlc_fields f, const char *idprop, const char *idfield) {
  mlc_argbox *res = mlcobj_resbox(o);
  char **name = desc ? xlgetprop(desc, "NAME") : nullptr;
  // The whole description is appended, not just its name; the identifier field follows separately
  // if asked for.
  if (f.names && name && *name && mlc_argbox_addlist(res, desc) < 0) return mlc_fail_call(o);
  char **id = desc ? xlgetprop(desc, idprop) : nullptr;
  if (f.ids && id && *id && mlc_argbox_add(res, idfield, *id) < 0) return mlc_fail_call(o);
  return 0;
}

int mlc_put_answer(mlcobj *o, int called, plist *answer, bool one, const char *idprop, const char *idfield) {
  // Ownership is taken before the result is tested, so an answer left by a failed call is released
  // as well.
  mlc_owned_list owned(answer);
  if (!called) return mlc_fail_call(o);
  const mlc_fields f = mlc_output_fields(o, idfield);
  return one ? mlc_put_one(o, answer, f, idprop, idfield) : mlc_put_listing(o, answer, f, idprop, idfield);
}
