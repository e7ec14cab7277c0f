// The console's resource file read as text: every screen holds the zones, buttons and
// points it names. A screen's POSITION gives its first and last column and line (not
// its size); an object's gives its column, its line and, for zones and buttons, its
// width in columns. Objects whose width comes from their text are not measured here.
// The console's first window holds every screen (those opened without a parent show
// inside it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Block {
  std::string kind, name, body;
};

// The top-level blocks "KIND {...}" of the file, quotes and nested blocks skipped.
std::vector<Block> blocks(const std::string &s) {
  std::vector<Block> out;
  size_t pos = 0;
  while (pos < s.size()) {
    const size_t eol = s.find('\n', pos);
    const std::string_view line(s.data() + pos, (eol == std::string::npos ? s.size() : eol) - pos);
    const size_t brace = line.find(" {");
    const bool starts = brace != std::string_view::npos && !line.empty() && line[0] >= 'A' && line[0] <= 'Z' &&
                        line.substr(0, brace).find(' ') == std::string_view::npos;
    if (!starts) {
      pos = eol == std::string::npos ? s.size() : eol + 1;
      continue;
    }
    size_t k = pos + brace + 1;
    int depth = 0;
    for (; k < s.size(); ++k) {
      if (s[k] == '"') {
        k = s.find('"', k + 1);
        if (k == std::string::npos) break;
      } else if (s[k] == '{') {
        ++depth;
      } else if (s[k] == '}' && --depth == 0) {
        break;
      }
    }
    if (k >= s.size()) break;
    Block b{std::string(line.substr(0, brace)), "", s.substr(pos + brace + 2, k - pos - brace - 2)};
    std::istringstream words(b.body);
    for (std::string w; words >> w;)
      if (w == "NAME") {
        words >> b.name;
        break;
      }
    out.push_back(b);
    pos = k + 1;
  }
  return out;
}

// The numbers after the first POSITION of the body.
std::vector<int> position(const std::string &body) {
  std::vector<int> out;
  const size_t at = body.find("POSITION");
  if (at == std::string::npos) return out;
  std::istringstream words(body.substr(at + 8));
  for (int v; out.size() < 4 && words >> v;) out.push_back(v);
  return out;
}

// The blocks of the console's resource file; none when it cannot be read.
std::vector<Block> resource_blocks() {
  std::ifstream in(OKU_SOURCE_DIR "/console/xokumen/data/xokumen.rsc");
  std::stringstream text;
  text << in.rdbuf();
  return blocks(text.str());
}

TEST(ResourceLayout, EveryScreenHoldsTheObjectsItNames) {
  const std::vector<Block> all = resource_blocks();
  ASSERT_FALSE(all.empty()) << "the console's resource file";
  std::map<std::string, const Block *> objects;
  int screens = 0;
  for (const Block &b : all)
    if (b.kind == "BUTTON" || b.kind == "ZONE" || b.kind == "POINT") objects[b.name] = &b;
  for (const Block &screen : all) {
    if (screen.kind != "SCREEN") continue;
    const std::vector<int> p = position(screen.body);
    if (p.size() != 4) continue;
    ++screens;
    const int columns = p[2] - p[0] + 1, lines = p[3] - p[1] + 1;
    std::istringstream body(screen.body);
    for (std::string line; std::getline(body, line);) {
      std::istringstream words(line);
      std::string kind, name, extra;
      if (!(words >> kind >> name) || (words >> extra)) continue;
      if (kind != "BUTTON" && kind != "ZONE" && kind != "POINT") continue;
      const auto o = objects.find(name);
      if (o == objects.end()) continue;
      const std::vector<int> q = position(o->second->body);
      if (q.size() < 2) continue;
      const int width = kind != "POINT" && q.size() > 2 ? q[2] : 0;
      EXPECT_LE(q[0] + width, columns) << screen.name << ": " << name << " reaches past the last column";
      EXPECT_LT(q[1], lines) << screen.name << ": " << name << " lies below the last line";
    }
  }
  EXPECT_GT(screens, 100) << "the screens were not found in the file";
}

// The screens opened without a parent show inside the console's first window, at
// their own position: it holds the largest of them.
TEST(ResourceLayout, TheFirstWindowHoldsEveryScreen) {
  const std::vector<Block> all = resource_blocks();
  ASSERT_FALSE(all.empty()) << "the console's resource file";
  std::vector<int> first;
  for (const Block &b : all)
    if (b.kind == "SCREEN" && b.name == "login3_win") first = position(b.body);
  ASSERT_EQ(first.size(), 4u) << "the first window's position";
  const int columns = first[2] - first[0] + 1, lines = first[3] - first[1] + 1;
  for (const Block &b : all) {
    if (b.kind != "SCREEN" || b.name == "login3_win") continue;
    const std::vector<int> p = position(b.body);
    if (p.size() != 4) continue;
    EXPECT_LT(p[2], columns) << b.name << " reaches past the first window's last column";
    EXPECT_LT(p[3], lines) << b.name << " reaches below the first window's last line";
  }
}

// A menu's letters: the letter after the first '&' of each item's label. Two items
// of one menu with the same letter (in either case) leave the second unreachable by
// its key, the first match being the one chosen.
TEST(ResourceLayout, EveryMenuGivesEachLetterToOneItem) {
  const std::vector<Block> all = resource_blocks();
  ASSERT_FALSE(all.empty()) << "the console's resource file";
  int menus = 0;
  for (const Block &menu : all) {
    if (menu.kind != "MENU") continue;
    ++menus;
    std::map<char, std::string> taken;
    std::istringstream body(menu.body);
    for (std::string line; std::getline(body, line);) {
      const size_t label = line.find("LABEL \"");
      if (label == std::string::npos) continue;
      const size_t from = label + 7, to = line.find('"', from);
      const std::string text = line.substr(from, to == std::string::npos ? std::string::npos : to - from);
      const size_t amp = text.find('&');
      if (amp == std::string::npos || amp + 1 >= text.size()) continue;
      const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(text[amp + 1])));
      const auto [at, fresh] = taken.emplace(letter, text);
      EXPECT_TRUE(fresh) << menu.name << ": \"" << text << "\" and \"" << at->second << "\" share the letter "
                         << letter;
    }
  }
  EXPECT_GT(menus, 20) << "the menus were not found in the file";
}

}  // namespace

namespace {

// The words after a keyword on the lines of a block's body ("MENU x" gives x).
std::vector<std::string> words_after(const std::string &body, const std::string &keyword) {
  std::vector<std::string> out;
  std::istringstream lines(body);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string first, second;
    if (words >> first >> second && first == keyword) out.push_back(second);
  }
  return out;
}

// The names of a MENU's items, or of the items a LIST's elements name as MENU_ITEM.
std::vector<std::string> item_names(const Block &b) {
  std::vector<std::string> out;
  const std::string key = b.kind == "LIST" ? "MENU_ITEM ALFA \"" : "ITEM { NAME ";
  for (size_t at = b.body.find(key); at != std::string::npos; at = b.body.find(key, at + 1)) {
    const size_t from = at + key.size();
    out.push_back(b.body.substr(from, b.body.find_first_of("\" ", from) - from));
  }
  return out;
}

// A screen's actions are in its local menu (right button, F2), which comes every
// time; a screen's own MENU opens once, at its first opening, and only a menu bar
// may be one. Each local menu's items exist, and the actions a person looks for on
// these screens are among them.
TEST(ResourceLayout, ScreenActionsAreInLocalMenus) {
  const std::vector<Block> all = resource_blocks();
  ASSERT_FALSE(all.empty()) << "the console's resource file";
  std::map<std::string, const Block *> menus, lists;
  std::map<std::string, std::string> items;  // item -> its menu
  for (const Block &b : all) {
    if (b.kind == "MENU") {
      menus[b.name] = &b;
      for (const std::string &i : item_names(b)) items[i] = b.name;
    }
    if (b.kind == "LIST") lists[b.name] = &b;
  }
  std::map<std::string, std::vector<std::string>> local;  // screen -> its local menu's items
  for (const Block &screen : all) {
    if (screen.kind != "SCREEN") continue;
    for (const std::string &m : words_after(screen.body, "MENU")) {
      ASSERT_TRUE(menus.count(m)) << screen.name << ": no menu " << m;
      EXPECT_NE(menus[m]->body.find("TYPE HORIZONTAL"), std::string::npos)
          << screen.name << ": " << m << " pops up once only; its items belong in a TOOLBAR list";
    }
    for (const std::string &l : words_after(screen.body, "TOOLBAR")) {
      ASSERT_TRUE(lists.count(l)) << screen.name << ": no list " << l;
      local[screen.name] = item_names(*lists[l]);
      EXPECT_FALSE(local[screen.name].empty()) << screen.name << ": " << l << " names no item";
    }
  }
  // The restore monitor takes the verification's menu at its opening.
  ASSERT_TRUE(lists.count("rst_toolbar_vrf"));
  local["rst_rstwin (verification)"] = item_names(*lists["rst_toolbar_vrf"]);
  for (const auto &[screen, names] : local)
    for (const std::string &i : names) EXPECT_TRUE(items.count(i)) << screen << ": no item " << i;

  const struct {
    const char *screen;
    std::vector<std::string> actions;
  } wanted[] = {
      {"bkp_bkpwin", {"bkp_abort_item", "bkp_op_item", "bkp_spk_item", "bkp_it2", "bkp_it3", "bkp_hist_item"}},
      {"stbkp_win", {"stbkp_adv_item"}},
      {"strst_win", {"strst_delall_item", "strst_info_item", "strst_redir_item", "strst_search_item", "strst_browse_item"}},
      {"rstredir_win", {"rstredir_src_item", "rstredir_dst_item"}},
      {"rstape_win", {"rstape_all_item", "rstape_none_item"}},
      {"rst_rstwin", {"rst_abort_item"}},
      {"rst_rstwin (verification)", {"rst_vabort_item"}},
      {"dup_win", {"dup_abort_item"}},
      {"jobs_win", {"server_itjob1", "server_itjob2", "server_itjob3"}},
      {"perall_win", {"per_item3", "per_item4"}},
      {"perone_win", {"perone_item4", "perone_item5", "perone_item6", "perone_item7"}},
      {"o3nav_win", {"o3nav_refresh_item"}},
      {"spknav", {"spknav_refresh_item"}},
      {"dbnavsc_win", {"dbnavsc_it2", "dbnavsc_it3"}},
      {"jrnl_win", {"jrnl_months_item", "jrnl_verbo_item", "jrnl_reload_item"}},
      {"adminmain_win", {"adminmain_info", "adminmain_config", "adminmain_machine"}},
  };
  for (const auto &w : wanted)
    for (const std::string &a : w.actions) {
      const std::vector<std::string> &have = local[w.screen];
      EXPECT_NE(std::find(have.begin(), have.end(), a), have.end()) << w.screen << ": " << a << " not in its local menu";
    }
}

}  // namespace
