// Special objects of a resource screen opened by the real data widgets: the gauge
// set up with its start values, a calendar and a selection list made in the
// screen, and a row of a family whose widgets belong to it.
#include "guiwidgets/tests/widget_world.h"

#include "guikit/grsc.h"
#include "guikit/rsc_specobj.h"
#include "guiwidgets/gmetrix.h"
#include "guiwidgets/gwidgets.h"

namespace {
using widgettest::Widgets;

class SpecialWidgets : public Widgets {
 protected:
  void SetUp() override {
    Widgets::SetUp();
    install_widget_hooks();
    ASSERT_EQ(init_specobj(), -1);
  }
};

TEST_F(SpecialWidgets, AScreensSpecialObjectsAreTheWidgetsOfTheirKind) {
  const std::string path = tree.write("w.rsc",
                                      "POINT { NAME a POSITION 1 1 }\nPOINT { NAME b POSITION 20 8 }\n"
                                      "POINT { NAME c POSITION 22 1 }\nPOINT { NAME d POSITION 40 8 }\n"
                                      "NB_SPECIAL_OBJECTS 3\n"
                                      "SPEC_OBJ { NAME gauge TYPE METRIX LIST gauge_lst DOT1 a DOT2 b }\n"
                                      "SPEC_OBJ { NAME when TYPE CALENDAR LIST when_lst DOT1 c DOT2 d FAMILY dates }\n"
                                      "SPEC_OBJ { NAME pick TYPE SELLIST LIST pick_lst DOT1 a DOT2 d }\n"
                                      "SCREEN { NAME ws POSITION 0 0 44 12 SPEC_OBJ gauge SPEC_OBJ when "
                                      "SPEC_OBJ pick }\n");
  ASSERT_EQ(read_rsc_file(path.c_str(), 0), -1);
  // A calendar needs its day templates, months and years.
  calendar_list("when_lst");
  ASSERT_EQ(open_screen("ws", "rootwindow", 1), -1) << logged();
  auto *m = reinterpret_cast<gui_metrix *>(name_to_object("gauge", 0));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->header.type, GUI_METRIX);
  EXPECT_EQ((std::vector<uint32_t>{m->minimum, m->maximum, m->step, m->shown, m->green_start, m->red_start}),
            (std::vector<uint32_t>{0, 1000, 200, 0, 200, 800}));
  gui_object *ws = name_to_object("ws", 0);
  for (const char *name : {"gauge", "when", "pick"}) {
    gui_object *o = name_to_object(name, 0);
    ASSERT_NE(o, nullptr) << name;
    EXPECT_EQ(parent_screen(o), ws) << name;
  }
  EXPECT_EQ(name_to_object("when", 0)->type, GUI_CALENDAR);
  EXPECT_EQ(name_to_object("when", 0)->family, family_num("dates"));
  EXPECT_EQ(name_to_object("pick", 0)->family, -1);
}
}  // namespace
