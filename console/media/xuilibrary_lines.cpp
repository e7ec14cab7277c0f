// What the library windows compute from the server's lists without the display:
// the lamp, the re-ping rule, the lines of slots, ports, drives and bays, the slot
// filter, the label bar and the lists a slot action sends.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/media/media_screen.h"
#include "console/media/xuilibrary.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

namespace {
constexpr lib_lamp LAMPS[] = {
    {175, "led-off.rgb", 0},
    {173, "led-on.rgb", 1},
    {174, "led-expl.rgb", 2},
};

const char *or_empty(const char *t) { return t ? t : ""; }

// The list with its library's id at list level; null (the list freed) on failure.
plist *with_libid(plist *out, const char *libid) {
  char *id = merge_str(or_empty(libid), nullptr);
  if (!id || !xlputprop(out, "LIBID", id)) {
    xmfree(id);
    freelist(out);
    return nullptr;
  }
  return out;
}

// The properties a library line reads, each the value of the first property of
// its name (null when absent or without value), found in one walk of the element's
// chain: a list of hundreds of slots is read once per element instead of once per
// column.
enum line_field { LF_STATUS, LF_CONTENT, LF_LABEL, LF_VOLTAG, LF_NAME, LF_NUMBER, LF_COUNT };
constexpr const char *FIELD_NAMES[] = {"STATUS", "CONTENT", "LABEL", "VOLTAG", "NAME"};

struct line_fields {
  const char *value[LF_COUNT] = {};
  unsigned seen = 0;
  bool has(line_field f) const { return (seen >> f) & 1U; }
  const char *operator[](line_field f) const { return value[f]; }
  void take(line_field f, const plist_prop *p) {
    value[f] = p->value;
    seen |= 1U << f;
  }
};

// The names compared by their first byte first: most properties are told apart
// without a call.
bool is_named(const plist_prop *p, const char *name) {
  return p->name[0] == name[0] && std::strcmp(p->name, name) == 0;
}

line_fields fields_of(plist_elem *e, const char *number_prop) {
  line_fields f;
  for (plist_prop *p = e && !plist_is_end_marker(e) ? e->props : nullptr; p; p = p->next) {
    for (int i = 0; i < LF_NUMBER; ++i)
      if (!f.has(line_field(i)) && is_named(p, FIELD_NAMES[i])) f.take(line_field(i), p);
    if (number_prop && !f.has(LF_NUMBER) && is_named(p, number_prop)) f.take(LF_NUMBER, p);
  }
  return f;
}

// atoi of the text: plain digits read here, anything else (signs, spaces, numbers
// that could overflow) by atoi itself.
int number_of(const char *text) {
  int n = 0, digits = 0;
  for (; digits < 9 && text[digits] >= '0' && text[digits] <= '9'; ++digits) n = n * 10 + (text[digits] - '0');
  return digits > 0 && text[digits] == '\0' ? n : std::atoi(text);
}

// The number column ("%5d" of the number read as atoi does) appended to the line.
void append_number(std::string &out, const char *text) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, number_of(or_empty(text))).ptr;
  const auto n = static_cast<size_t>(end - digits);
  if (n < 5) out.append(5 - n, ' ');
  out.append(digits, n);
}

// The barcode column: the VOLTAG, never for an empty element.
const char *barcode(const line_fields &f) {
  if (lib_content_of(f[LF_CONTENT]) == LC_EMPTY) return "";
  return or_empty(f[LF_VOLTAG]);
}

const char *content_of(const line_fields &f, const std::string &empty, const std::string &other) {
  switch (lib_content_of(f[LF_CONTENT])) {
    case LC_FULL: return f[LF_LABEL] ? f[LF_LABEL] : "Unknown tape";
    case LC_EMPTY: return empty.c_str();
    default: return other.c_str();
  }
}

const char *status_name(plist *names, const char *key) {
  char *shown = names ? xtradprop(names, const_cast<char *>(key), "NAME", "UNAME") : nullptr;
  return shown ? shown : key;
}

// The shown names of the three status keys, each looked up in the names list the
// first time a line needs it.
class status_names {
 public:
  explicit status_names(plist *names) : names_(names) {}
  const char *of(const char *status) {
    const char *key = lib_slot_key(status);
    const int i = key[0] == 'R' ? 0 : key[0] == 'C' ? 1 : 2;
    if (!shown_[i]) shown_[i] = status_name(names_, key);
    return shown_[i];
  }

 private:
  plist *names_;
  const char *shown_[3] = {};
};

bool slot_hidden(int mask, const line_fields &f) {
  if ((mask & 8) && lib_content_of(f[LF_CONTENT]) == LC_EMPTY) return true;
  const char *key = lib_slot_key(f[LF_STATUS]);
  const int bit = key[0] == 'C' ? 4 : key[0] == 'R' ? 2 : 1;
  return (mask & bit) != 0;
}

// The lines, appended to out (the list builders reuse one text for all lines).
void slot_line(std::string &out, const line_fields &f, status_names &names, const std::string &empty,
               const std::string &other) {
  append_number(out, f[LF_NUMBER]);
  out += '\t';
  out += names.of(f[LF_STATUS]);
  out += '\t';
  out += content_of(f, empty, other);
}

void transfer_line(std::string &out, const line_fields &f, const std::string &empty, const std::string &other) {
  append_number(out, f[LF_NUMBER]);
  out += '\t';
  out += content_of(f, empty, other);
  out += '\t';
  out += barcode(f);
}

// The line as the copy's NAME: a new property at the head of its chain, carved
// from the arena, or, when the copy has a NAME of its own, that property's new
// value (as xmodprop sets it, without looking through the chain for a NAME the copy
// cannot have).
bool set_line(plist_elem *copy, bool named, const std::string &line, xmem_arena *arena) {
  if (named) return xmodprop(copy, "NAME", line.c_str());
  return xputcopy_carved(copy, "NAME", 4, line.data(), line.size(), arena) != nullptr;
}
}  // namespace

lib_lamp lib_lamp_of(int state) { return state == 1 || state == 2 ? LAMPS[state] : LAMPS[0]; }

bool lib_reping(signed char &ping_count, int lib_is_on) {
  bool arm = false;
  if (ping_count > 0 && lib_is_on == 0) {
    arm = true;
    --ping_count;
  } else if (ping_count < 0 && lib_is_on != 0) {
    arm = true;
    ++ping_count;
  }
  return arm || lib_is_on == 2;
}

const char *lib_slot_key(const char *status) {
  if (status && *status == 'R') return "RESERVED";
  if (status && *status == 'C') return "CLEANING";
  return "STANDARD";
}

lib_content lib_content_of(const char *content) {
  if (content && *content == 'F') return LC_FULL;
  if (content && *content == 'E') return LC_EMPTY;
  return LC_OTHER;
}

std::string lib_content_text(plist_elem *slot, const std::string &empty, const std::string &other) {
  return content_of(fields_of(slot, "SLOT"), empty, other);
}

std::string lib_status_name(plist *names, const char *key) { return status_name(names, key); }

std::string lib_slot_line(plist_elem *slot, plist *names, const std::string &empty, const std::string &other) {
  std::string line;
  status_names shown(names);
  slot_line(line, fields_of(slot, "SLOT"), shown, empty, other);
  return line;
}

std::string lib_slot_list_line(plist_elem *slot, plist *names, const std::string &empty, const std::string &other) {
  std::string line;
  status_names shown(names);
  const line_fields f = fields_of(slot, "SLOT");
  slot_line(line, f, shown, empty, other);
  line += '\t';
  line += barcode(f);
  return line;
}

std::string lib_transfer_line(plist_elem *elem, const char *number_prop, const std::string &empty,
                              const std::string &other) {
  std::string line;
  transfer_line(line, fields_of(elem, number_prop), empty, other);
  return line;
}

std::string lib_drive_line(plist_elem *drive, const std::string &empty) {
  const char *tape = elem_text(drive, "TPNAME");
  return std::string(or_empty(elem_text(drive, "NAME"))) + "\t" + (tape ? tape : empty) + "\t" +
         or_empty(elem_text(drive, "VOLTAG"));
}

bool lib_slot_hidden(int mask, plist_elem *slot) { return slot_hidden(mask, fields_of(slot, "SLOT")); }

float lib_bar_fraction(int k, int nb) {
  if (nb == 0) return 0.0F;
  const float f = static_cast<float>(k) / static_cast<float>(nb);
  return f > 1.0F ? 1.0F : f;
}

std::string lib_bar_text(float fraction) {
  char text[16];
  std::snprintf(text, sizeof text, "%d%%", static_cast<int>(fraction * 100.0F));
  return text;
}

std::string lib_bay_line(plist_elem *bay, int spaces) {
  char number[64];
  std::snprintf(number, sizeof number, "%3s", or_empty(elem_text(bay, "DRV_NUM")));
  const char *drive = elem_text(bay, "NAME");
  return std::string(number) + std::string(static_cast<size_t>(spaces), ' ') + (drive ? drive : "No drive attached");
}

bool lib_read_id(const char *text, std::int32_t &id) {
  unsigned value = 0;
  if (!text || std::sscanf(text, "%x", &value) != 1) return false;
  id = static_cast<std::int32_t>(value);
  return true;
}

plist *lib_pair_tapes(plist *slots, plist *tapes, const char *libid) {
  plist *out = newlist();
  if (!out) return nullptr;
  plist_elem *last = nullptr;
  plist_elem *slot = slots ? slots->elems : nullptr;
  for (plist_elem *tape = tapes ? tapes->elems : nullptr; tape && slot; tape = tape->next) {
    while (slot && !xgetprop(slot, "SELECT")) slot = slot->next;
    if (!slot) break;
    const char *tpid = xgetprop(tape, "SELECT") ? elem_text(tape, "TPID") : nullptr;
    if (!tpid) continue;
    last = xpielem(last, out);
    if (!last || !xmodprop(last, "TPID", tpid) || !xmodaddprop(last, "SLOT", or_empty(elem_text(slot, "SLOT")))) {
      freelist(out);
      return nullptr;
    }
    slot = slot->next;
  }
  return with_libid(out, libid);
}

plist *lib_selected_copy(plist *shown, const char *libid) {
  plist *out = newlist();
  if (!out) return nullptr;
  plist_elem *last = nullptr;
  for (plist_elem *e = shown ? shown->elems : nullptr; e; e = e->next) {
    if (!xgetprop(e, "SELECT")) continue;
    last = xpielem(last, out);
    if (!last) {
      freelist(out);
      return nullptr;
    }
    for (plist_prop *p = e->props; p; p = p->next)
      if (std::strcmp(p->name, "NAME") != 0 && !xmodaddprop(last, p->name, or_empty(p->value))) {
        freelist(out);
        return nullptr;
      }
  }
  return with_libid(out, libid);
}

bool lib_fill_list(plist *dst, plist *library, const char *number_prop, lib_line_kind kind, plist *names,
                   const std::string &empty, const std::string &other, int mask) {
  if (!dst) return false;
  razlist(dst);
  std::string line;
  status_names shown(names);
  // Hundreds of copies of several blocks each: their records and values are carved
  // from one arena, each still a block of its own that the windows free or replace
  // one by one.
  xmem_arena arena;
  bool ok = true, found = false;
  // From the first element carrying the number property, wherever it is, to the
  // next end marker after it.
  for (plist_elem *e = library && number_prop ? library->elems : nullptr; ok && e; e = e->next) {
    if (plist_is_end_marker(e)) {
      if (found) break;
      continue;
    }
    const line_fields f = fields_of(e, number_prop);
    if (!f.has(LF_NUMBER)) continue;
    found = true;
    if (kind == LL_SLOT_LIST && mask && slot_hidden(mask, f)) continue;
    plist_elem *n = xpielem_carved(nullptr, dst, &arena);
    if (!n || !xelmcpy_carved(n, e, &arena)) {
      ok = false;
      break;
    }
    line.clear();
    if (kind == LL_TRANSFER) {
      transfer_line(line, f, empty, other);
    } else {
      slot_line(line, f, shown, empty, other);
      if (kind == LL_SLOT_LIST) (line += '\t') += barcode(f);
    }
    ok = set_line(n, f.has(LF_NAME), line, &arena);
  }
  xmem_arena_close(&arena);
  return ok;
}

plist *lib_drive_list(plist *drives, const std::string &empty) {
  plist *list = newlist();
  for (plist_elem *d = drives && list ? drives->elems : nullptr; d; d = d->next) {
    if (!elem_text(d, "NAME")) continue;
    plist_elem *e = xaddelem(list);
    if (!e || !xmodprop(e, "NAME", lib_drive_line(d, empty).c_str())) break;
    if (const char *bay = elem_text(d, "DRV_NUM")) xmodaddprop(e, "DRV_NUM", bay);
  }
  return list;
}
