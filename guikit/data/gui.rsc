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

# The words of the buttons of the question and the error dialog; their letters
# answer from the keyboard.
LIST {
  NAME listynoh
  ITEM { PROPERTY NAME ALFA "YES" PROPERTY UNAME ALFA "&Yes" }
  ITEM { PROPERTY NAME ALFA "NO" PROPERTY UNAME ALFA "&No" }
  ITEM { PROPERTY NAME ALFA "HELP" PROPERTY UNAME ALFA "&Help" }
  ITEM { PROPERTY NAME ALFA "OK" PROPERTY UNAME ALFA "&OK" }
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
  POSITION 4 4 41 19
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
  POSITION 20 2 66 36
  TITLE "Help"
  POINT help_screen_top
  POINT help_screen_bottom
  SPEC_OBJ help_screen_edobj
}

# Texts of the toolkit's screens, looked up by key ("NAME") for their "UNAME".
LIST {
  NAME listmsg
  ITEM { PROPERTY NAME ALFA "CHPRF1" PROPERTY UNAME ALFA "Save these settings in your preference file?" }
  ITEM { PROPERTY NAME ALFA "CHPRF2" PROPERTY UNAME ALFA "Saving your preferences..." }
  ITEM { PROPERTY NAME ALFA "CHPRF3" PROPERTY UNAME ALFA "Can't write your preference file." }
  ITEM { PROPERTY NAME ALFA "STREE_ABORT" PROPERTY UNAME ALFA "Leave without keeping the selection?" }
}

# The assistant: the frame screen of every assistant, with its picture on the left
# (between assist_p1 and assist_p2), the step screens on the right (fitted between
# assist_p3 and assist_p4), the history below and the three buttons at the bottom.
# assist2_win holds it when an application runs an assistant as its main window.
POINT { NAME assist_p1 POSITION 1 3 }
POINT { NAME assist_p2 POSITION 14 24 }
POINT { NAME assist_p3 POSITION 16 3 }
POINT { NAME assist_p4 POSITION 57 24 }
POINT { NAME assist_p5 POSITION 1 26 }
POINT { NAME assist_p6 POSITION 57 30 }
BUTTON {
  NAME assist_b1
  ATTRIB 0
  LABEL "< &Back"
  POSITION 20 32 11
}
BUTTON {
  NAME assist_b2
  ATTRIB 0
  LABEL "&Next >"
  POSITION 33 32 11
}
BUTTON {
  NAME assist_b3
  ATTRIB 0
  LABEL "&Cancel"
  POSITION 46 32 11
}
LIST {
  NAME assist_histolst
}
LIST {
  NAME assist_image_lst
}
NB_SPECIAL_OBJECTS 1
SPEC_OBJ {
  NAME assist_histo
  TYPE SELLIST
  LIST assist_histolst
  DOT1 assist_p5
  DOT2 assist_p6
}
SCREEN {
  NAME assist_win
  POSITION 1 1 59 35
  TITLE "Assistant"
  POINT assist_p1
  POINT assist_p2
  POINT assist_p3
  POINT assist_p4
  POINT assist_p5
  POINT assist_p6
  BUTTON assist_b1
  BUTTON assist_b2
  BUTTON assist_b3
  SPEC_OBJ assist_histo
}
SCREEN {
  NAME assist2_win
  POSITION 0 0 61 37
  TITLE "Assistant"
}

# The settings screen: the preference sets with their preview, the 3D looks and the
# languages, two check buttons, and OK and Cancel.
MENU {
  NAME chback_actions
  ITEM { NAME chback_ok_item LABEL "OK" FUNCTION ok }
  ITEM { NAME chback_cancel_item LABEL "Cancel" FUNCTION abort }
}
POINT { NAME chback_p1 POSITION 2 5 }
POINT { NAME chback_p2 POSITION 20 13 }
POINT { NAME chback_p3 POSITION 24 5 }
POINT { NAME chback_p4 POSITION 44 13 }
POINT { NAME chback_p5 POSITION 2 17 }
POINT { NAME chback_p6 POSITION 20 21 }
POINT { NAME chback_p7 POSITION 24 17 }
POINT { NAME chback_p8 POSITION 44 21 }
BUTTON {
  NAME chback_yn
  TYPE CHECK_BUTTON
  ATTRIB 0
  LABEL "&Repaint background images"
  POSITION 2 23 30
}
BUTTON {
  NAME chback_boxmove
  TYPE CHECK_BUTTON
  ATTRIB 0
  LABEL "&Move windows whole"
  POSITION 2 26 30
}
BUTTON {
  NAME chback_ok
  ATTRIB 0
  LABEL "&OK"
  PARAM chback_ok_item
  POSITION 22 29 10
}
BUTTON {
  NAME chback_cancel
  ATTRIB 0
  LABEL "C&ancel"
  PARAM chback_cancel_item
  POSITION 34 29 10
}
# The choices: "PRF" names a file of <product>/<application>/, "PRFVERSION" the
# value of that file's PRFVERSION or PRF3DVERSION line.
LIST {
  NAME chback_prf_lst
  ITEM { PROPERTY NAME ALFA "Standard" PROPERTY PRFVERSION ALFA "standard" PROPERTY PRF ALFA "prf/gui.prf"
         PROPERTY SKIN ALFA "" PROPERTY IMAGE ALFA "prf_standard" }
  ITEM { PROPERTY NAME ALFA "Contrast" PROPERTY PRFVERSION ALFA "contrast" PROPERTY PRF ALFA "prf/contrast.prf"
         PROPERTY SKIN ALFA "contrast" PROPERTY IMAGE ALFA "prf_contrast" }
}
LIST {
  NAME chback_3d_lst
  ITEM { PROPERTY NAME ALFA "Raised" PROPERTY PRFVERSION ALFA "3d2" PROPERTY PRF ALFA "prf/3d2.prf" }
  ITEM { PROPERTY NAME ALFA "Flat" PROPERTY PRFVERSION ALFA "3d1" PROPERTY PRF ALFA "prf/3d1.prf" }
}
LIST {
  NAME chback_lang_lst
  ITEM { PROPERTY NAME ALFA "English" PROPERTY OKU_LANG ALFA "EN" }
  ITEM { PROPERTY NAME ALFA "Francais" PROPERTY OKU_LANG ALFA "FR" }
  ITEM { PROPERTY NAME ALFA "Deutsch" PROPERTY OKU_LANG ALFA "DE" }
}
LIST {
  NAME chback_image_lst
}
NB_SPECIAL_OBJECTS 3
SPEC_OBJ { NAME chback_prf TYPE SELLIST LIST chback_prf_lst DOT1 chback_p1 DOT2 chback_p2 }
SPEC_OBJ { NAME chback_3d TYPE SELLIST LIST chback_3d_lst DOT1 chback_p5 DOT2 chback_p6 }
SPEC_OBJ { NAME chback_lang TYPE SELLIST LIST chback_lang_lst DOT1 chback_p7 DOT2 chback_p8 }
SCREEN {
  NAME chbacksc
  POSITION 1 1 46 32
  TITLE "Settings"
  TEXT 0 2 3 "Preference set"
  TEXT 0 2 15 "3D look"
  TEXT 0 24 15 "Language"
  POINT chback_p1
  POINT chback_p2
  POINT chback_p3
  POINT chback_p4
  POINT chback_p5
  POINT chback_p6
  POINT chback_p7
  POINT chback_p8
  BUTTON chback_yn
  BUTTON chback_boxmove
  BUTTON chback_ok
  BUTTON chback_cancel
  SPEC_OBJ chback_prf
  SPEC_OBJ chback_3d
  SPEC_OBJ chback_lang
}

# The selection tree's pop-up menus by mode (consult, single choice, multiple
# selection), and the toolbar of the viewer that lists its selection.
MENU {
  NAME stree_consul_std_menu
  ITEM { NAME stree_c_top LABEL "&Top" FUNCTION stree_gotop }
  ITEM { NAME stree_c_refresh LABEL "&Refresh" FUNCTION stree_refresh }
}
MENU {
  NAME stree_single_std_menu
  ITEM { NAME stree_s_top LABEL "&Top" FUNCTION stree_gotop }
  ITEM { NAME stree_s_refresh LABEL "&Refresh" FUNCTION stree_refresh }
}
MENU {
  NAME stree_mul_std_menu
  ITEM { NAME stree_m_top LABEL "&Top" FUNCTION stree_gotop }
  ITEM { NAME stree_m_refresh LABEL "&Refresh" FUNCTION stree_refresh }
  ITEM { NAME stree_m_sep TYPE SEPARATOR }
  ITEM { NAME stree_m_all LABEL "Select &all" FUNCTION stree_selectall }
  ITEM { NAME stree_m_none LABEL "&Unselect all" FUNCTION stree_unselectall }
  ITEM { NAME stree_m_view LABEL "&View the selection" FUNCTION stree_viewselect }
}

LIST {
  NAME stree_toolbar_lst
}

# The gauge's context menu: the needle's damping, frequency and step period.
MENU {
  NAME metrix_menu
  ITEM { NAME metrix_damp LABEL "Needle &damping" FUNCTION metrix_set_damp }
  ITEM { NAME metrix_freq LABEL "Needle &frequency" FUNCTION metrix_set_freq }
  ITEM { NAME metrix_timer LABEL "Refresh &timer" FUNCTION metrix_set_timer }
}
