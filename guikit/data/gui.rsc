# The toolkit's resources for every application: the colours that screen
# backgrounds take in turn, the default local menu of the screens (empty), the
# text editor's context menus and its shared list of lines, the choices of a
# drop-down zone declared without a list (none), and the help screen.

LIST {
  NAME screen_colors_lst
  ITEM { PROPERTY NAME ALFA "#c0c0c0" }
  ITEM { PROPERTY NAME ALFA "#b4c8dc" }
  ITEM { PROPERTY NAME ALFA "#c8dcb4" }
  ITEM { PROPERTY NAME ALFA "#dcc8b4" }
}

LIST {
  NAME toolbar_def_lst
}

# The words of the buttons of the question and the error dialog.
LIST {
  NAME listynoh
  ITEM { PROPERTY NAME ALFA "YES" PROPERTY UNAME ALFA "Yes" }
  ITEM { PROPERTY NAME ALFA "NO" PROPERTY UNAME ALFA "No" }
  ITEM { PROPERTY NAME ALFA "HELP" PROPERTY UNAME ALFA "Help" }
  ITEM { PROPERTY NAME ALFA "OK" PROPERTY UNAME ALFA "OK" }
}

# The value prompt and the password prompt, and the items their buttons run.
MENU {
  NAME askdial_items
  ITEM { NAME askdial_ok LABEL "&OK" FUNCTION ok }
  ITEM { NAME askdial_cancel LABEL "&Cancel" FUNCTION abort }
}
ZONE {
  NAME askval_label
  TYPE LABEL
  POSITION 2 4 36
}
ZONE {
  NAME askval_zone
  POSITION 2 7 36
}
BUTTON {
  NAME askval_okbutton
  LABEL "&OK"
  POSITION 4 11 10
  PARAM askdial_ok
}
BUTTON {
  NAME askval_cancelbutton
  LABEL "&Cancel"
  POSITION 26 11 10
  PARAM askdial_cancel
}
SCREEN {
  NAME askvalsc
  POSITION 1 1 40 14
  TITLE "Value"
  ZONE askval_label
  ZONE askval_zone
  BUTTON askval_okbutton
  BUTTON askval_cancelbutton
}
ZONE {
  NAME askpswd_label
  TYPE LABEL
  POSITION 2 4 36
}
ZONE {
  NAME asklogin_zone
  POSITION 14 7 24
}
ZONE {
  NAME askpswd_zone
  POSITION 14 10 24
  INVIS
}
BUTTON {
  NAME askpswd_okbutton
  LABEL "&OK"
  POSITION 4 14 10
  PARAM askdial_ok
}
BUTTON {
  NAME askpswd_cancelbutton
  LABEL "&Cancel"
  POSITION 26 14 10
  PARAM askdial_cancel
}
SCREEN {
  NAME askpswdsc
  POSITION 4 4 40 17
  TITLE "Password"
  TEXT 0 2 7 "Login"
  TEXT 0 2 10 "Password"
  ZONE askpswd_label
  ZONE asklogin_zone
  ZONE askpswd_zone
  BUTTON askpswd_okbutton
  BUTTON askpswd_cancelbutton
}

MENU {
  NAME RO_LEDMENU
  ITEM { NAME led_ro_top LABEL "&Top" FUNCTION edfirst_char }
  ITEM { NAME led_ro_bottom LABEL "&Bottom" FUNCTION edlast_char }
  ITEM { NAME led_ro_pgup LABEL "Page &up" FUNCTION edpage_up }
  ITEM { NAME led_ro_pgdn LABEL "Page &down" FUNCTION edpage_down }
}
MENU {
  NAME RW_LEDMENU
  ITEM { NAME led_rw_save LABEL "&Save" FUNCTION ed_save }
  ITEM { NAME led_rw_savequit LABEL "Save and &quit" FUNCTION ed_save_quit }
  ITEM { NAME led_rw_sep TYPE SEPARATOR }
  ITEM { NAME led_rw_delchar LABEL "Delete &character" FUNCTION eddelete_char }
  ITEM { NAME led_rw_delline LABEL "Delete &line" FUNCTION eddel_line }
  ITEM { NAME led_rw_sep2 TYPE SEPARATOR }
  ITEM { NAME led_rw_first LABEL "Line s&tart" FUNCTION edfirst_col }
  ITEM { NAME led_rw_last LABEL "Line &end" FUNCTION edlast_col }
  ITEM { NAME led_rw_top LABEL "&Top" FUNCTION edfirst_char }
  ITEM { NAME led_rw_bottom LABEL "&Bottom" FUNCTION edlast_char }
  ITEM { NAME led_rw_pgup LABEL "Page &up" FUNCTION edpage_up }
  ITEM { NAME led_rw_pgdn LABEL "Page &down" FUNCTION edpage_down }
}

LIST {
  NAME LEDLIST
}

LIST {
  NAME gui_null_list
}

# The help screen: its editor shows the lines of help_lst, which the help fills
# with the paragraph asked for (the first request empties it of the editor's
# starting line).
LIST {
  NAME help_lst
  PROPERTY NEED_RAZ ALFA "1"
}
POINT {
  NAME help_screen_top
  POSITION 1 5
}
POINT {
  NAME help_screen_bottom
  POSITION 43 33
}
NB_SPECIAL_OBJECTS 1
SPEC_OBJ {
  NAME help_screen_edobj
  TYPE EDITOR
  CLIST help_lst
  DOT1 help_screen_top
  DOT2 help_screen_bottom
}
SCREEN {
  NAME help_screen
  POSITION 20 2 44 34
  TITLE "Help"
  POINT help_screen_top
  POINT help_screen_bottom
  SPEC_OBJ help_screen_edobj
}
