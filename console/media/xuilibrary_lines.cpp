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

std::string number_col(plist_elem *e, const char *prop) {
  char text[32];
  std::snprintf(text, sizeof text, "%5d", std::atoi(or_empty(elem_text(e, prop))));
  return text;
}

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

// The barcode column: the VOLTAG, never for an empty element.
std::string barcode(plist_elem *e) {
  if (lib_content_of(elem_text(e, "CONTENT")) == LC_EMPTY) return {};
  return or_empty(elem_text(e, "VOLTAG"));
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
  switch (lib_content_of(elem_text(slot, "CONTENT"))) {
    case LC_FULL: {
      const char *label = elem_text(slot, "LABEL");
      return label ? label : "Unknown tape";
    }
    case LC_EMPTY: return empty;
    default: return other;
  }
}

std::string lib_status_name(plist *names, const char *key) {
  char *shown = names ? xtradprop(names, const_cast<char *>(key), "NAME", "UNAME") : nullptr;
  return shown ? shown : key;
}

std::string lib_slot_line(plist_elem *slot, plist *names, const std::string &empty, const std::string &other) {
  return number_col(slot, "SLOT") + "\t" + lib_status_name(names, lib_slot_key(elem_text(slot, "STATUS"))) + "\t" +
         lib_content_text(slot, empty, other);
}

std::string lib_slot_list_line(plist_elem *slot, plist *names, const std::string &empty, const std::string &other) {
  return lib_slot_line(slot, names, empty, other) + "\t" + barcode(slot);
}

std::string lib_transfer_line(plist_elem *elem, const char *number_prop, const std::string &empty,
                              const std::string &other) {
  return number_col(elem, number_prop) + "\t" + lib_content_text(elem, empty, other) + "\t" + barcode(elem);
}

std::string lib_drive_line(plist_elem *drive, const std::string &empty) {
  const char *tape = elem_text(drive, "TPNAME");
  return std::string(or_empty(elem_text(drive, "NAME"))) + "\t" + (tape ? tape : empty) + "\t" +
         or_empty(elem_text(drive, "VOLTAG"));
}

bool lib_slot_hidden(int mask, plist_elem *slot) {
  if ((mask & 8) && lib_content_of(elem_text(slot, "CONTENT")) == LC_EMPTY) return true;
  const std::string key = lib_slot_key(elem_text(slot, "STATUS"));
  return ((mask & 4) && key == "CLEANING") || ((mask & 2) && key == "RESERVED") || ((mask & 1) && key == "STANDARD");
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
