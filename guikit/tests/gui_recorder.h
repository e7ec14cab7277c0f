// Recording object procedures for the toolkit's tests: every call is noted (which
// object, user or class procedure, message and its arguments), and each procedure
// answers what the test set for it (0 unless told otherwise).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "guikit/glib.h"
#include "guikit/gscreen.h"
#include "guikit/gzone.h"

namespace guitest {
struct Call {
  std::string who;  // "<object>.user" or "<object>.class"
  int number;
  std::string src, dest;
  unsigned short wparam;
  intptr_t lparam;
};

inline std::vector<Call> &calls() {
  static std::vector<Call> v;
  return v;
}
// Answers by "<object>.user" / "<object>.class"; absent = 0.
inline std::map<std::string, int> &answers() {
  static std::map<std::string, int> m;
  return m;
}
// Run during a call, before the answer (e.g. to post another message).
inline std::function<void(const Call &)> &on_call() {
  static std::function<void(const Call &)> f;
  return f;
}

inline int record(const char *kind, gui_object *obj, int number, gui_object *src, gui_object *dest,
                  unsigned short wparam, intptr_t lparam) {
  Call c{std::string(obj->name) + "." + kind, number, src ? src->name : "", dest ? dest->name : "", wparam, lparam};
  calls().push_back(c);
  if (on_call()) on_call()(c);
  auto it = answers().find(c.who);
  return it == answers().end() ? 0 : it->second;
}
inline int user_proc(gui_object *o, int n, gui_object *s, gui_object *d, unsigned short w, intptr_t l) {
  return record("user", o, n, s, d, w, l);
}
inline int class_proc(gui_object *o, int n, gui_object *s, gui_object *d, unsigned short w, intptr_t l) {
  return record("class", o, n, s, d, w, l);
}
inline std::vector<std::string> who() {
  std::vector<std::string> out;
  for (const Call &c : calls()) out.push_back(c.who);
  return out;
}
inline void reset() {
  calls().clear();
  answers().clear();
  on_call() = nullptr;
}

// The record size of a kind: a screen carries its children, a zone its text and
// flags.
inline unsigned record_size(uint32_t type) {
  if (type == GUI_ZONE) return sizeof(gui_zone);
  return type == GUI_SCREEN ? sizeof(gui_screen) : sizeof(gui_object);
}
// A zone stands in for any object that takes input: it is editable (RENS).
inline void make_editable(gui_object *o) {
  if (gui_zone *z = as_zone(o)) z->flags = ZONE_RENS;
}

// A windowed object record (no X window) with both recording procedures.
inline gui_object *recorded(uint32_t type, const char *name, gui_object *parent) {
  gui_object *o = alloc_xobject(type, name, record_size(type));
  if (!o) return nullptr;
  make_editable(o);
  o->parent = parent;
  o->user_proc = user_proc;
  o->class_proc = class_proc;
  return o;
}
}  // namespace guitest
