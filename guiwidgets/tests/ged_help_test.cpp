// The toolkit's help screen on the real editor: the paragraph of a token, wrapped
// to the editor's text area in its font, shown from its first line.
#include "guiwidgets/tests/editor_world.h"

#include <cstdlib>

#include "guikit/gfont.h"
#include "guikit/ghelp.h"
#include "guikit/groute.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gwidgets.h"
#include "runtime/langtab.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"

namespace {
using edtest::Editor;
using EditorHelp = Editor;

TEST_F(EditorHelp, TheHelpScreenShowsItsParagraphInTheEditor) {
  unsetenv("GUI_HELP_STACK");
  myenviron = environ;
  Ghelp_debug = 0;
  std::string path = tree.root();
  pathapplic = path.data();
  nomapplic = const_cast<char *>("t");
  nlslangue = const_cast<char *>("EN");
  ASSERT_EQ(init_help(), -1);
  install_widget_hooks();
  const std::string para = "tok\nthe first words of the help text, long enough to wrap\n.\nmine\nabout mine\n.\n";
  tree.write("t.hlp", para);
  tree.write("t.ihl", "tok 0\nmine " + std::to_string(para.find("mine")) + "\n");
  gui_object *help = declare_screen("help_screen", nullptr, 0, 0, 240, 200, -1, 1);
  ASSERT_NE(help, nullptr);
  ASSERT_EQ(i_open_screen(help, global_rootid, 1), -1);
  plist *list = create_list("help_lst");
  gui_editmain *f = i_open_edit("help_screen_edobj", list, nullptr, "NAME", 0, 10, 10, 220, 180, help, 0, 0,
                                nullptr);
  ASSERT_NE(f, nullptr);
  w = f->text;
  edit_add_line("help_screen_edobj", "stale");
  ASSERT_EQ(show_help(nullptr, -1, "tok", 0), -1);
  flush();
  const std::vector<std::string> shown = text();
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown[0], "");
  std::string joined;
  for (size_t i = 1; i < shown.size(); ++i) {
    EXPECT_LE(text_width(w->font, shown[i].c_str(), static_cast<int>(shown[i].size())), w->header.width) << shown[i];
    joined += (i > 1 ? " " : "") + shown[i];
  }
  EXPECT_EQ(joined, "the first words of the help text, long enough to wrap");
  // Synchronised: the cursor back on the first line, the view at the top.
  EXPECT_EQ(w->curline, list->elems);
  EXPECT_EQ(w->cursor->y_offset, 0);
  // An editor's GM_HELP shows its HELP entry.
  gui_edit *help_editor = w;
  ASSERT_TRUE(open({"text"}, 0));
  xlmodprop(w->list, "HELP", "mine");
  EXPECT_EQ(send_msg(GM_HELP, &w->header, &w->header, 0, 0), -1);
  w = help_editor;
  EXPECT_EQ(text(), (std::vector<std::string>{"", "about mine"}));
}
}  // namespace
