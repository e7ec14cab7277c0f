// The lines and forms of the client administration windows that need no display:
// the hosts' generations, the detailed host lines, the value lines, descriptions
// and the editor a TYPE_DESC asks for.
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include "console/config/admin.h"
#include "console/media/media_screen.h"
#include "runtime/memory.h"
#include "runtime/plist.h"

namespace {
struct generation_row {
  const char *version;
  host_generation generation;
};
constexpr generation_row GENERATIONS[] = {
    {"BEFORE_V5", {"admin_v4.rgb", true}},
    {"V5_0", {"admin_v50.rgb", true}},
    {"AFTER_V5_0", {"info-ok11.rgb", false}},
};

// As "%<width>s": right-aligned, never cut, appended to the line.
void append_right_aligned(std::string &line, const char *text, size_t width) {
  const size_t n = std::strlen(text);
  if (n < width) line.append(width - n, ' ');
  line.append(text, n);
}
}  // namespace

host_generation generation_of(const char *admin_version) {
  if (admin_version)
    for (const generation_row &row : GENERATIONS)
      if (std::strcmp(admin_version, row.version) == 0) return row.generation;
  return {nullptr, false};
}

bool mark_generations(plist *hosts) {
  // One walk per host for all it reads; a mark already in place (the list shown
  // again) is left as it is rather than replaced by the same text. The marks a fresh
  // answer lacks are carved one after the other from one arena, each still a
  // property of its own.
  static constexpr const char *NAMES[] = {"NAME", "ADMIN_VERSION", "GUI_ICON", "INSENS", "DONT_GREY"};
  const char *v[std::size(NAMES)];
  xmem_arena arena;
  auto mark = [&arena](plist_elem *e, std::string_view name, const char *now, const char *wanted) {
    if (now) return std::strcmp(now, wanted) == 0 || xmodprop(e, name.data(), wanted) != 0;
    return xputcopy_carved(e, name.data(), name.size(), wanted, std::strlen(wanted), &arena) != nullptr;
  };
  bool ok = true;
  for (plist_elem *e = hosts ? hosts->elems : nullptr; ok && e; e = e->next) {
    xgetvalues(e, NAMES, std::size(NAMES), v);
    if (!v[0]) continue;
    const host_generation g = generation_of(v[1]);
    if (!g.icon) continue;
    ok = mark(e, "GUI_ICON", v[2], g.icon) &&
         (!g.unselectable || (mark(e, "INSENS", v[3], "1") && mark(e, "DONT_GREY", v[4], "1")));
  }
  xmem_arena_close(&arena);
  return ok;
}

namespace {
// A host's fields of its detailed line, read in one walk of its chain.
enum { D_VNAME, D_NOM, D_ADDR, D_PORT, D_VERSION, D_FIELDS };
void detailed_fields(plist_elem *host, const char *(&v)[D_FIELDS]) {
  static constexpr const char *NAMES[D_FIELDS] = {"VNAME", "NOM", "INETADDR", "PORT", "VERSION"};
  xgetvalues(host, NAMES, D_FIELDS, v);
}

// The first name of a host's line: VNAME, else NOM.
const char *first_name(const char *const (&v)[D_FIELDS]) { return v[D_VNAME] ? v[D_VNAME] : v[D_NOM]; }

// The line of those fields: the first name, the address, the port and the version,
// "unknown" for each one missing.
void append_detailed(std::string &line, const char *const (&v)[D_FIELDS]) {
  const char *first = first_name(v);
  line += first ? first : "";
  for (int f : {D_ADDR, D_PORT, D_VERSION}) {
    line += '\t';
    line += v[f] ? v[f] : "unknown";
  }
}
}  // namespace

std::string detailed_line(plist_elem *host) {
  const char *v[D_FIELDS];
  detailed_fields(host, v);
  std::string line;
  append_detailed(line, v);
  return line;
}

plist *build_detailed_list(plist *hosts) {
  plist *detailed = hosts ? newlist() : nullptr;
  if (!detailed) return nullptr;
  // Each line's record and texts carved from one arena, each a block of its own; one
  // text serves every line while it is made. Each line goes in front, as xaddelem
  // puts it, NOM in front of NAME.
  xmem_arena arena;
  std::string line;
  bool ok = true;
  for (plist_elem *h = hosts->elems; ok && h; h = h->next) {
    const char *v[D_FIELDS];
    detailed_fields(h, v);
    if (!v[D_NOM]) continue;
    line.clear();
    append_detailed(line, v);
    const char *first = first_name(v);
    plist_elem *e = xpielem_carved(nullptr, detailed, &arena);
    ok = e && xputcopy_carved(e, "NAME", 4, line.data(), line.size(), &arena) &&
         xputcopy_carved(e, "NOM", 3, first, std::strlen(first), &arena);
  }
  xmem_arena_close(&arena);
  if (ok) return detailed;
  freelist(detailed);
  return nullptr;
}

void append_machine_row(std::string &line, const char *name, const char *value) {
  line += name;
  line += '\t';
  append_right_aligned(line, value ? value : "", 5);
}

void append_value_line(std::string &line, const char *name, const char *curval, const char *dflt) {
  line += name ? name : "";
  line += '\t';
  append_right_aligned(line, curval ? curval : "", 5);
  line += '\t';
  append_right_aligned(line, dflt ? dflt : "", 10);
}

std::string value_line(const char *name, const char *curval, const char *dflt) {
  std::string line;
  append_value_line(line, name, curval, dflt);
  return line;
}

std::vector<std::string> description_lines(std::string_view description) {
  std::vector<std::string> lines;
  for (;;) {
    const size_t cut = description.find("\\n");
    if (cut == std::string_view::npos) break;
    lines.emplace_back(description.substr(0, cut));
    description.remove_prefix(cut + 2);
  }
  lines.emplace_back(description);
  return lines;
}

long leading_number(std::string_view text) {
  const std::string copy(text);
  return std::strtol(copy.c_str(), nullptr, 10);
}

value_kind type_desc_kind(const char *type_desc, bool passwd_allowed) {
  if (!type_desc) return VK_NONE;
  const std::string_view t(type_desc);
  if (t == "BOOL") return VK_BOOL;
  if (t == "STRING") return VK_STRING;
  if (t == "PASSWD" && passwd_allowed) return VK_PASSWD;
  if (t.find(',') != std::string_view::npos) return VK_CHOICE;
  if (t.find('.') != std::string_view::npos) return VK_RANGE;
  return VK_NONE;
}

std::vector<std::string> type_desc_choices(std::string_view t) {
  std::vector<std::string> choices;
  size_t comma = t.find(',');
  choices.emplace_back(t.substr(0, comma));
  while (comma != std::string_view::npos) {
    t.remove_prefix(comma + 1);
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    comma = t.find(',');
    choices.emplace_back(t.substr(0, comma));
  }
  return choices;
}

void type_desc_range(std::string_view t, long &minimum, long &maximum) {
  const size_t stop = t.find('.');
  minimum = leading_number(t.substr(0, stop));
  if (stop == std::string_view::npos) {
    maximum = 0;
    return;
  }
  t.remove_prefix(stop);
  while (!t.empty() && t.front() == '.') t.remove_prefix(1);
  maximum = leading_number(t);
}
