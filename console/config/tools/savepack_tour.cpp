// The main job's tour of the savepack screens: the console runs in this process as a
// clone of a session logged in to the stand-in, creates the savepack "demo-spk",
// adds a directory of a host to it as a tree through the navigator, sets the tree's
// compression in its options window and shows the savepack's contents; screenshots
// go to a directory. Every wait is bounded; the exit status is 0 when the savepack
// was loaded again holding the tree with its compression.
// Usage: savepack_tour <screenshot directory> <server> <login> <password> <port>
//        <directory of the tree, as the navigator names it> <name of the tree in it>
#include <cstring>
#include <string>

#include "console/config/savepacks.h"
#include "console/media/media_screen.h"
#include "console/xokumen/tools/console_tour.h"
#include "guiwidgets/gsellist.h"
#include "guiwidgets/gstree.h"

namespace {

using tour::shown;
using tour::until;

constexpr const char *SAVEPACK = "demo-spk";
constexpr const char *COMPRESSION = "LZ1_COMPRESS";

bool loaded(const char *name) {
  plist_elem *cur = sellist_getcurelem("spk_sel1");
  const char *cur_name = elem_text(cur, "NAME");
  const char *loaded_name = list_text(spk::pcurrentinfo, "NAME");
  return cur_name && loaded_name && !std::strcmp(cur_name, name) && !std::strcmp(loaded_name, name) &&
         !spk::spkname_modified[0];
}

bool has_tree(const std::string &fullname) {
  for (plist_elem *e = spk::pcurrentinfo ? spk::pcurrentinfo->elems : nullptr; e; e = e->next)
    if (const char *f = elem_text(e, "FULLNAME"); f && fullname == f) return true;
  return false;
}

bool savepack_tour(const std::string &dir, const std::string &name) {
  // The list, as the server window's Backup menu opens it, then a new savepack.
  if (open_screen("spk_win", "server_win", 1) != -1 || !until("the savepack list", [] {
        plist *l = get_list_struct("spklist", 0);
        return shown("spk_win") && l && l->elems;
      }))
    return false;
  if (open_screen("createspk_win", nullptr, 1) != -1 || !until("the new-savepack window", [] { return shown("createspk_win"); }))
    return false;
  set_zonecont("createspk_zl1", SAVEPACK);
  upost_msg(GM_OK, "createspk_win", "createspk_win", 0, 0);
  if (!until("the new savepack loaded", [] { return loaded(SAVEPACK); })) return false;
  tour::screenshot("spk_win", "savepack-1-created.ppm");

  // Its contents, then the navigator on the directory that holds the tree.
  if (open_screen("spk2_win", "spk_win", 1) != -1 || !until("the contents window", [] { return shown("spk2_win"); }))
    return false;
  if (open_screen("spknav", "spk2_win", 1) != -1 || !until("the navigator", [] { return shown("spknav"); }))
    return false;
  // The directory typed into the tree's path zone, as an operator goes there.
  gui_stree *t = stree_by_name("spknav_tree");
  set_zonecont("spknav_tree_zone", dir.c_str());
  if (!t || stree_go_path("spknav_tree", dir.c_str()) != -1 ||
      !until("the directory listed", [&] { return !std::strcmp(t->cur_dir, dir.c_str()) && xlefind(t->list, name.c_str(), "NOM"); }))
    return false;
  if (stree_validate(t, xlefind(t->list, name.c_str(), "NOM"), 1) != -1) {
    std::fprintf(stderr, "savepack_tour: %s cannot be selected\n", name.c_str());
    return false;
  }
  plist *result = get_list_struct("spknav_res_list", 0);
  if (!until("the tree selected", [&] { return result && result->elems; })) return false;
  const std::string fullname = elem_text(result->elems, "FULLNAME") ? elem_text(result->elems, "FULLNAME") : "";
  tour::screenshot("spknav", "savepack-2-navigator.ppm");
  upost_msg(GM_OK, "spknav", "spknav", 0, 0);
  if (!until("the tree saved and loaded again", [&] { return !shown("spknav") && loaded(SAVEPACK) && has_tree(fullname); }))
    return false;
  std::printf("savepack_tour: %s holds the tree %s\n", SAVEPACK, fullname.c_str());

  // The contents window shows it; its options set its compression.
  plist_elem *row = nullptr;
  if (!until("the tree in the contents", [&] {
        plist *shown_list = get_list_struct("spk2_list", 0);
        row = shown_list ? xlefind(shown_list, fullname.c_str(), "FULLNAME") : nullptr;
        return shown("spk2_win") && row;
      }))
    return false;
  sellist_setcurelem("spk2_sel", row);
  if (!until("the tree current", [&] { return spk::cur_elem2 && has_tree(fullname); })) return false;
  if (open_screen("spktreeopt_win", "spk2_win", 1) != -1 ||
      !until("the tree's options", [] { return shown("spktreeopt_win") && get_zonecont("spktreeopt_xzcomp"); }))
    return false;
  set_zonecont("spktreeopt_xzcomp", COMPRESSION);
  tour::screenshot("spktreeopt_win", "savepack-3-tree-options.ppm");
  // OK as its button gives it: the zones checked, then the savepack saved.
  upost_msg(GM_VALIDATE, "spktreeopt_win", "spktreeopt_win", 0, 0);
  if (!until("the compression saved and loaded again", [&] {
        if (shown("spktreeopt_win") || !loaded(SAVEPACK)) return false;
        for (plist_elem *e = spk::pcurrentinfo->elems; e; e = e->next)
          if (const char *f = elem_text(e, "FULLNAME"); f && fullname == f)
            return elem_text(e, "s_cpres") && !std::strcmp(elem_text(e, "s_cpres"), COMPRESSION);
        return false;
      }))
    return false;
  std::printf("savepack_tour: the tree compresses with %s\n", COMPRESSION);
  if (!until("the contents shown again", [&] {
        plist *shown_list = get_list_struct("spk2_list", 0);
        return shown("spk2_win") && shown_list && xlefind(shown_list, fullname.c_str(), "FULLNAME");
      }))
    return false;
  tour::screenshot("spk2_win", "savepack-4-contents.ppm");
  return true;
}

}  // namespace

int main(int argc, char **argv, char **envp) {
  if (argc != 8) {
    std::fprintf(stderr,
                 "usage: savepack_tour <screenshot directory> <server> <login> <password> <port> <directory> <tree>\n");
    return 2;
  }
  tour::name = "savepack_tour";
  tour::shots = argv[1];
  if (!tour::start_console(argv[2], argv[3], argv[4], std::atoi(argv[5]), envp)) return 1;
  const bool done = savepack_tour(argv[6], argv[7]);
  std::fflush(stdout);
  // The console's own end, which closes its connections.
  _exit(done ? 0 : 1);
}
