// The steps every data widget's opener shares: the options list found or made by
// name, the screen found by name (or through the list's SCREEN) with the report
// for an unknown one, and the widget's window made in the screen at a dot box.
#pragma once
#include "guikit/glib.h"

struct plist;

// An option of a widget: the list-level property's value ("" when it has none), or
// null when the list lacks it; as a number (atoi), or the fallback.
const char *widget_option(plist *options, const char *name);
int widget_option_number(plist *options, const char *name, int fallback);
// The property a widget shows of each element: MAINPROP, else "NAME".
const char *shown_property(plist *options);

// The GUI list of the name; an empty or unknown name gets an empty list made under
// it. Null only when that list cannot be made.
plist *widget_options(const char *list_name);

// The screen that holds the widget: the named object (a name no object bears is
// reported under "NO_SCREEN" with unknown_format, "%s" standing for the name), else
// the one the list's SCREEN names (silently). Null when none; with neither name,
// null without a report.
gui_object *widget_screen(const char *screen_name, plist *options, const char *unknown_format);

// The box between the two dots in the screen (grid units to pixels); false when
// the dots give none.
bool widget_box(gui_object *screen, const char *dot1, const char *dot2, int *x, int *y, int *width, int *height);

// A windowed object of the kind, made in the parent at the box with the attribute's
// background, taking input with the event mask and the class procedure; a parent
// that is a screen lists it among its children at the place of the object named
// `sibling` (appended when that names none). Null on failure (logged).
gui_object *make_widget_window(uint32_t type, const char *name, unsigned size, gui_object *parent, int x, int y,
                               int width, int height, int attr, long event_mask, gui_proc class_proc,
                               const char *sibling);

// The event mask of the widgets' windows: keys, buttons, motion with a button held,
// exposure.
constexpr long WIDGET_EVENTS =
    KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask | ExposureMask;

// The end of a widget's procedure: its answer logged at level 80 as the toolkit's
// class procedures log theirs, and returned.
int widget_answer(int module, int answer, gui_object *obj, int msg, unsigned short wparam, intptr_t lparam);
