// What the library windows compute from the server's lists without the display:
// the lamp, the re-ping rule, the lines of slots, ports, drives and bays, the slot
// filter, the label bar and the lists a slot action sends.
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

// The number column ("%5d") appended to the line.
void append_number(std::string &out, plist_elem *e, const char *prop) {
  char text[32];
  std::snprintf(text, sizeof text, "%5d", std::atoi(or_empty(elem_text(e, prop))));
  out += text;
}

// The barcode column: the VOLTAG, never for an empty element.
const char *barcode(plist_elem *e) {
  if (lib_content_of(elem_text(e, "CONTENT")) == LC_EMPTY) return "";
  return or_empty(elem_text(e, "VOLTAG"));
}

const char *content_of(plist_elem *slot, const std::string &empty, const std::string &other) {
  switch (lib_content_of(elem_text(slot, "CONTENT"))) {
    case LC_FULL: {
      const char *label = elem_text(slot, "LABEL");
      return label ? label : "Unknown tape";
    }
    case LC_EMPTY: return empty.c_str();
    default: return other.c_str();
  }
}

const char *status_name(plist *names, const char *key) {
  char *shown = names ? xtradprop(names, const_cast<char *>(key), "NAME", "UNAME") : nullptr;
  return shown ? shown : key;
}

// The lines, appended to out (the list builders reuse one text for all lines).
void slot_line(std::string &out, plist_elem *slot, plist *names, const std::string &empty, const std::string &other) {
  append_number(out, slot, "SLOT");
  out += '\t';
  out += status_name(names, lib_slot_key(elem_text(slot, "STATUS")));
  out += '\t';
  out += content_of(slot, empty, other);
}

void transfer_line(std::string &out, plist_elem *elem, const char *number_prop, const std::string &empty,
                   const std::string &other) {
  append_number(out, elem, number_prop);
  out += '\t';
  out += content_of(elem, empty, other);
  out += '\t';
  out += barcode(elem);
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
  return content_of(slot, empty, other);
}

std::string lib_status_name(plist *names, const char *key) { return status_name(names, key); }

std::string lib_slot_line(plist_elem *slot, plist *names, const std::string &empty, const std::string &other) {
  std::string line;
  slot_line(line, slot, names, empty, other);
  return line;
}

std::string lib_slot_list_line(plist_elem *slot, plist *names, const std::string &empty, const std::string &other) {
  std::string line;
  slot_line(line, slot, names, empty, other);
  line += '\t';
  line += barcode(slot);
  return line;
}

std::string lib_transfer_line(plist_elem *elem, const char *number_prop, const std::string &empty,
                              const std::string &other) {
  std::string line;
  transfer_line(line, elem, number_prop, empty, other);
  return line;
}

std::string lib_drive_line(plist_elem *drive, const std::string &empty) {
  const char *tape = elem_text(drive, "TPNAME");
  return std::string(or_empty(elem_text(drive, "NAME"))) + "\t" + (tape ? tape : empty) + "\t" +
         or_empty(elem_text(drive, "VOLTAG"));
}

bool lib_slot_hidden(int mask, plist_elem *slot) {
  if ((mask & 8) && lib_content_of(elem_text(slot, "CONTENT")) == LC_EMPTY) return true;
  const char *key = lib_slot_key(elem_text(slot, "STATUS"));
  const int bit = key[0] == 'C' ? 4 : key[0] == 'R' ? 2 : 1;
  return (mask & bit) != 0;
}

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
    if (!xgetprop(tape, "SELECT") || !elem_text(tape, "TPID")) continue;
    last = xpielem(last, out);
    if (!last || !xmodprop(last, "TPID", elem_text(tape, "TPID")) ||
        !xmodaddprop(last, "SLOT", or_empty(elem_text(slot, "SLOT")))) {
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
  for (plist_elem *e = xefirstelm(library, number_prop); e; e = xenextelm(e, number_prop)) {
    if (kind == LL_SLOT_LIST && mask && lib_slot_hidden(mask, e)) continue;
    plist_elem *n = xaddelem(dst);
    if (!n || !xelmcpy(n, e)) return false;
    line.clear();
    if (kind == LL_TRANSFER) {
      transfer_line(line, e, number_prop, empty, other);
    } else {
      slot_line(line, e, names, empty, other);
      if (kind == LL_SLOT_LIST) (line += '\t') += barcode(e);
    }
    if (!xmodprop(n, "NAME", line.c_str())) return false;
  }
  return true;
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
