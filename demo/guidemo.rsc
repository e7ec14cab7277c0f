# The screens of the toolkit's demo program. Its first screen, demo_win, carries
# the title of its shell, a text, a frame and, at its top right, the information
# panel that the path list names: the screens opened inside it show their path
# there.
LIST {
  NAME pathlist
  PROPERTY PATHIP ALFA "demo_path_panel"
  PROPERTY MAINPROP ALFA "NAME"
}
LIST {
  NAME demo_path_lst
  PROPERTY MAINPROP ALFA "NAME"
}
POINT { NAME demo_path_a POSITION 32 3 }
POINT { NAME demo_path_b POSITION 57 5 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ {
  NAME demo_path_panel
  TYPE INFOPANEL
  LIST demo_path_lst
  DOT1 demo_path_a
  DOT2 demo_path_b
}
SCREEN {
  NAME demo_win
  POSITION 2 2 59 31
  TITLE "Toolkit demo"
  TEXT 0 2 4 "The toolkit's demo program"
  FRAME 0 1 7 56 24
  SPEC_OBJ demo_path_panel
}

# Labels and buttons: a push button, a check button, two radio buttons of one
# family and the resize grip at the bottom right corner. The labels are made by
# the screen's procedure.
BUTTON {
  NAME demo_push
  LABEL "&Push"
  TIP "Pushes and comes back up"
  POSITION 2 10 10
}
BUTTON {
  NAME demo_check
  TYPE CHECK_BUTTON
  LABEL "&Check"
  TIP "On or off"
  POSITION 16 10 12
}
BUTTON {
  NAME demo_radio1
  TYPE RADIO_BUTTON
  LABEL "&One"
  FAMILY demo_family
  DEFAULT
  POSITION 2 14 10
}
BUTTON {
  NAME demo_radio2
  TYPE RADIO_BUTTON
  LABEL "&Two"
  FAMILY demo_family
  POSITION 16 14 10
}
BUTTON {
  NAME demo_grip
  TYPE RESIZE_BUTTON
  LABEL "::"
  ATTRIB C3
  POSITION 1 1 3
}
SCREEN {
  NAME widgets_win
  POSITION 2 2 40 20
  TITLE "Labels and buttons"
  BUTTON demo_push
  BUTTON demo_check
  BUTTON demo_radio1
  BUTTON demo_radio2
  BUTTON demo_grip
}

# The form: zones whose values the screen reads back by name once Return has been
# typed in the last one. Its procedure refuses a count of 0.
ZONE {
  NAME form_first
  POSITION 14 4 20
}
ZONE {
  NAME form_count
  POSITION 14 7 8
  ATTRIB POSNUM
}
ZONE {
  NAME form_alfa
  TYPE ALFA
  POSITION 14 10 20
}
ZONE {
  NAME form_secret
  POSITION 14 13 20
  INVIS
}
ZONE {
  NAME form_num
  POSITION 14 16 8
  ATTRIB NUM
}
SCREEN {
  NAME demo_form
  POSITION 2 2 40 20
  TITLE "Form"
  TEXT 0 2 4 "Name"
  TEXT 0 2 7 "Count"
  TEXT 0 2 10 "Word"
  TEXT 0 2 13 "Password"
  TEXT 0 2 16 "Number"
  ZONE form_first
  ZONE form_count
  ZONE form_alfa
  ZONE form_secret
  ZONE form_num
}

# Choices: spin zones over a list of colours (showing NAME, giving CODE) and over
# numbers, drop-down zones over the same colours (only those pass) and over a list
# of words that takes any text (NOT_EXACT).
LIST {
  NAME demo_colours_lst
  ITEM { PROPERTY NAME ALFA "red" PROPERTY CODE ALFA "R" }
  ITEM { PROPERTY NAME ALFA "green" PROPERTY CODE ALFA "G" }
  ITEM { PROPERTY NAME ALFA "blue" PROPERTY CODE ALFA "B" }
}
LIST {
  NAME demo_words_lst
  PROPERTY NOT_EXACT ALFA ""
  PROPERTY HEIGHT ALFA "3"
  ITEM { PROPERTY NAME ALFA "alpha" }
  ITEM { PROPERTY NAME ALFA "beta" }
  ITEM { PROPERTY NAME ALFA "gamma" }
  ITEM { PROPERTY NAME ALFA "delta" }
}
ZONE {
  NAME spin_colour
  TYPE SPIN
  POSITION 14 4 12
  PARAM "demo_colours_lst:NAME:CODE"
}
ZONE {
  NAME spin_count
  TYPE INT4
  POSITION 14 7 8
}
ZONE {
  NAME pick_exact
  TYPE XZINLIST
  POSITION 14 10 14
  PARAM "demo_colours_lst:NAME"
}
ZONE {
  NAME pick_free
  TYPE XZINLIST
  POSITION 14 13 14
  PARAM "demo_words_lst:NAME"
}
SCREEN {
  NAME choice_win
  POSITION 2 2 40 20
  TITLE "Choices"
  TEXT 0 2 4 "Colour"
  TEXT 0 2 7 "Count"
  TEXT 0 2 10 "Exact"
  TEXT 0 2 13 "Free"
  ZONE spin_colour
  ZONE spin_count
  ZONE pick_exact
  ZONE pick_free
}

# Dialogs: each button opens one of the standard dialogs and the screen traces
# the answer. The notice's buttons lie below the middle, where the notice shows.
BUTTON { NAME demo_ask LABEL "&Question" POSITION 2 4 16 }
BUTTON { NAME demo_error LABEL "&Error" POSITION 22 4 16 }
BUTTON { NAME demo_value LABEL "&Value" POSITION 2 8 16 }
BUTTON { NAME demo_password LABEL "&Password" POSITION 22 8 16 }
BUTTON { NAME demo_notice LABEL "&Notice" POSITION 2 14 16 }
BUTTON { NAME demo_let_go LABEL "&Let it go" POSITION 22 14 16 }
SCREEN {
  NAME dialogs_win
  POSITION 2 2 40 18
  TITLE "Dialogs"
  BUTTON demo_ask
  BUTTON demo_error
  BUTTON demo_notice
  BUTTON demo_let_go
  BUTTON demo_value
  BUTTON demo_password
}

# Menus: the bar of menu_win, opened with the screen, and its local menu (the
# screen's TOOLBAR list). "demo_params" traces its item's parameter words.
MENU {
  NAME demo_file_menu
  ITEM { NAME demo_open LABEL "&Open the form" ICON demo_open.xpm FUNCTION userfunc PARAM "open_screen demo_form" }
  ITEM { NAME demo_sep TYPE SEPARATOR }
  ITEM { NAME demo_greyed LABEL "&Greyed" FUNCTION demo_params PARAM "never" }
  ITEM { NAME demo_true LABEL "&System" FUNCTION system PARAM "true" }
}
MENU {
  NAME demo_menubar
  TYPE HORIZONTAL
  ITEM { NAME demo_file LABEL "&File" FUNCTION submenu PARAM "demo_file_menu" }
  ITEM { NAME demo_run LABEL "&Run" TIP "Runs with three words" FUNCTION demo_params PARAM "alpha, beta gamma" }
  ITEM { NAME demo_about LABEL "&About" FUNCTION demo_params PARAM "about" }
}
LIST {
  NAME demo_local_lst
  ITEM { PROPERTY MENU_ITEM ALFA "demo_run" }
  ITEM { PROPERTY MENU_ITEM ALFA "demo_about" }
}
SCREEN {
  NAME menu_win
  POSITION 2 2 40 20
  TITLE "Menus"
  MENU demo_menubar
  TOOLBAR demo_local_lst
}

# Special objects: two progress bars in fraction mode (one changing colour as it
# fills, one filling upwards), one in activity mode, the step button that moves
# them, which shows its tip when the pointer rests on it, and a scroll bar that
# sets the fraction.
LIST {
  NAME demo_pb_fraction_lst
  PROPERTY TEXT ALFA "Done"
  PROPERTY COLOR_PROGRESSION ALFA "1"
}
LIST {
  NAME demo_pb_vertical_lst
  PROPERTY ORIENTATION ALFA "BOTTOM_TO_TOP"
}
LIST {
  NAME demo_pb_activity_lst
  PROPERTY MODE ALFA "ACTIVITY"
  PROPERTY TEXT ALFA "Working"
  PROPERTY PULSE_STEP ALFA "0.05"
  PROPERTY ACTIVITY_BLOCKS ALFA "4"
}
POINT { NAME demo_pb_a POSITION 2 4 }
POINT { NAME demo_pb_b POSITION 38 6 }
POINT { NAME demo_pb_c POSITION 2 9 }
POINT { NAME demo_pb_d POSITION 38 11 }
POINT { NAME demo_pb_e POSITION 42 4 }
POINT { NAME demo_pb_f POSITION 45 16 }
POINT { NAME demo_sb_a POSITION 2 13 }
POINT { NAME demo_sb_b POSITION 38 14 }
NB_SPECIAL_OBJECTS 4
SPEC_OBJ {
  NAME demo_pb_fraction
  TYPE PROGRESSBAR
  LIST demo_pb_fraction_lst
  DOT1 demo_pb_a
  DOT2 demo_pb_b
}
SPEC_OBJ {
  NAME demo_pb_activity
  TYPE PROGRESSBAR
  LIST demo_pb_activity_lst
  DOT1 demo_pb_c
  DOT2 demo_pb_d
}
SPEC_OBJ {
  NAME demo_pb_vertical
  TYPE PROGRESSBAR
  LIST demo_pb_vertical_lst
  DOT1 demo_pb_e
  DOT2 demo_pb_f
}
SPEC_OBJ {
  NAME demo_scroll
  TYPE SCROLLBAR
  DOT1 demo_sb_a
  DOT2 demo_sb_b
}
BUTTON {
  NAME demo_step
  LABEL "&Step"
  TIP "Moves every bar one step"
  POSITION 2 17 10
}
SCREEN {
  NAME specobj_win
  POSITION 2 2 48 20
  TITLE "Special objects"
  SPEC_OBJ demo_pb_fraction
  SPEC_OBJ demo_pb_activity
  SPEC_OBJ demo_pb_vertical
  SPEC_OBJ demo_scroll
  BUTTON demo_step
}

# Data widgets: a list of files in three columns under a header whose buttons sort
# it (the screen's procedure fills it), an information panel with three icons and
# the three lines of its message area, and a calendar of the day templates below.
LIST {
  NAME demo_files_lst
  PROPERTY TABSORT ALFA "1"
  PROPERTY EMPTYTEXT ALFA "No file"
}
LIST {
  NAME demo_info_lst
  PROPERTY MAINPROP ALFA "KEY"
  PROPERTY SHADOW ALFA "1"
  PROPERTY ICON_SEP ALFA "4"
  PROPERTY IP_LINE1 ALFA "ip_err.rgb"
  PROPERTY IP_LINE2 ALFA "ip_warn.rgb"
  PROPERTY IP_LINE3 ALFA "ip_info.rgb"
  ITEM { PROPERTY NAME ALFA "a" PROPERTY KEY ALFA "01" PROPERTY GUI_ICON_BACK ALFA "ip_icon.rgb" PROPERTY TIP ALFA "Files" }
  ITEM { PROPERTY NAME ALFA "b" PROPERTY KEY ALFA "02" PROPERTY GUI_ICON_BACK ALFA "ip_icon.rgb" PROPERTY GUI_ICON_SELECT ALFA "ip_mark.rgb" PROPERTY TIP ALFA "Dates" }
  ITEM { PROPERTY NAME ALFA "c" PROPERTY KEY ALFA "03" PROPERTY GUI_ICON_BACK ALFA "ip_icon.rgb" PROPERTY TIP ALFA "Messages" }
}
LIST {
  NAME demo_months_lst
  ITEM { PROPERTY NAME ALFA "1" PROPERTY UNAME ALFA "January" }
  ITEM { PROPERTY NAME ALFA "2" PROPERTY UNAME ALFA "February" }
  ITEM { PROPERTY NAME ALFA "3" PROPERTY UNAME ALFA "March" }
  ITEM { PROPERTY NAME ALFA "4" PROPERTY UNAME ALFA "April" }
  ITEM { PROPERTY NAME ALFA "5" PROPERTY UNAME ALFA "May" }
  ITEM { PROPERTY NAME ALFA "6" PROPERTY UNAME ALFA "June" }
  ITEM { PROPERTY NAME ALFA "7" PROPERTY UNAME ALFA "July" }
  ITEM { PROPERTY NAME ALFA "8" PROPERTY UNAME ALFA "August" }
  ITEM { PROPERTY NAME ALFA "9" PROPERTY UNAME ALFA "September" }
  ITEM { PROPERTY NAME ALFA "10" PROPERTY UNAME ALFA "October" }
  ITEM { PROPERTY NAME ALFA "11" PROPERTY UNAME ALFA "November" }
  ITEM { PROPERTY NAME ALFA "12" PROPERTY UNAME ALFA "December" }
}
LIST {
  NAME demo_years_lst
  ITEM { PROPERTY NAME ALFA "2024" PROPERTY UNAME ALFA "2024" }
  ITEM { PROPERTY NAME ALFA "2025" PROPERTY UNAME ALFA "2025" }
  ITEM { PROPERTY NAME ALFA "2026" PROPERTY UNAME ALFA "2026" }
  ITEM { PROPERTY NAME ALFA "2027" PROPERTY UNAME ALFA "2027" }
  ITEM { PROPERTY NAME ALFA "2028" PROPERTY UNAME ALFA "2028" }
  ITEM { PROPERTY NAME ALFA "2029" PROPERTY UNAME ALFA "2029" }
  ITEM { PROPERTY NAME ALFA "2030" PROPERTY UNAME ALFA "2030" }
}
LIST {
  NAME demo_days_lst
  PROPERTY MAINPROP ALFA "NAME"
  PROPERTY MONTHLIST ALFA "demo_months_lst"
  PROPERTY YEARLIST ALFA "demo_years_lst"
  PROPERTY ONESELECTION ALFA "1"
  PROPERTY GUI_ICON_SELECT ALFA "cal_sel.rgb"
  PROPERTY GUI_ICON_UNSELECT ALFA "cal_unsel.rgb"
  PROPERTY GUI_ICON_DUMMY ALFA "cal_empty.rgb"
  PROPERTY GUI_ICON_TYPE1 ALFA "cal_type1.rgb"
  PROPERTY GUI_ICON_LEVEL1 ALFA "cal_level1.rgb"
  PROPERTY CAL_X1 ALFA "Su"
  PROPERTY CAL_X2 ALFA "Mo"
  PROPERTY CAL_X3 ALFA "Tu"
  PROPERTY CAL_X4 ALFA "We"
  PROPERTY CAL_X5 ALFA "Th"
  PROPERTY CAL_X6 ALFA "Fr"
  PROPERTY CAL_X7 ALFA "Sa"
  ITEM { PROPERTY NAME ALFA "1" PROPERTY GUI_ICON_BACK ALFA "cal_d01.rgb" }
  ITEM { PROPERTY NAME ALFA "2" PROPERTY GUI_ICON_BACK ALFA "cal_d02.rgb" }
  ITEM { PROPERTY NAME ALFA "3" PROPERTY GUI_ICON_BACK ALFA "cal_d03.rgb" }
  ITEM { PROPERTY NAME ALFA "4" PROPERTY GUI_ICON_BACK ALFA "cal_d04.rgb" }
  ITEM { PROPERTY NAME ALFA "5" PROPERTY GUI_ICON_BACK ALFA "cal_d05.rgb" }
  ITEM { PROPERTY NAME ALFA "6" PROPERTY GUI_ICON_BACK ALFA "cal_d06.rgb" }
  ITEM { PROPERTY NAME ALFA "7" PROPERTY GUI_ICON_BACK ALFA "cal_d07.rgb" }
  ITEM { PROPERTY NAME ALFA "8" PROPERTY GUI_ICON_BACK ALFA "cal_d08.rgb" }
  ITEM { PROPERTY NAME ALFA "9" PROPERTY GUI_ICON_BACK ALFA "cal_d09.rgb" }
  ITEM { PROPERTY NAME ALFA "10" PROPERTY GUI_ICON_BACK ALFA "cal_d10.rgb" }
  ITEM { PROPERTY NAME ALFA "11" PROPERTY GUI_ICON_BACK ALFA "cal_d11.rgb" }
  ITEM { PROPERTY NAME ALFA "12" PROPERTY GUI_ICON_BACK ALFA "cal_d12.rgb" }
  ITEM { PROPERTY NAME ALFA "13" PROPERTY GUI_ICON_BACK ALFA "cal_d13.rgb" }
  ITEM { PROPERTY NAME ALFA "14" PROPERTY GUI_ICON_BACK ALFA "cal_d14.rgb" }
  ITEM { PROPERTY NAME ALFA "15" PROPERTY GUI_ICON_BACK ALFA "cal_d15.rgb" }
  ITEM { PROPERTY NAME ALFA "16" PROPERTY GUI_ICON_BACK ALFA "cal_d16.rgb" }
  ITEM { PROPERTY NAME ALFA "17" PROPERTY GUI_ICON_BACK ALFA "cal_d17.rgb" }
  ITEM { PROPERTY NAME ALFA "18" PROPERTY GUI_ICON_BACK ALFA "cal_d18.rgb" }
  ITEM { PROPERTY NAME ALFA "19" PROPERTY GUI_ICON_BACK ALFA "cal_d19.rgb" }
  ITEM { PROPERTY NAME ALFA "20" PROPERTY GUI_ICON_BACK ALFA "cal_d20.rgb" }
  ITEM { PROPERTY NAME ALFA "21" PROPERTY GUI_ICON_BACK ALFA "cal_d21.rgb" }
  ITEM { PROPERTY NAME ALFA "22" PROPERTY GUI_ICON_BACK ALFA "cal_d22.rgb" }
  ITEM { PROPERTY NAME ALFA "23" PROPERTY GUI_ICON_BACK ALFA "cal_d23.rgb" }
  ITEM { PROPERTY NAME ALFA "24" PROPERTY GUI_ICON_BACK ALFA "cal_d24.rgb" }
  ITEM { PROPERTY NAME ALFA "25" PROPERTY GUI_ICON_BACK ALFA "cal_d25.rgb" }
  ITEM { PROPERTY NAME ALFA "26" PROPERTY GUI_ICON_BACK ALFA "cal_d26.rgb" }
  ITEM { PROPERTY NAME ALFA "27" PROPERTY GUI_ICON_BACK ALFA "cal_d27.rgb" }
  ITEM { PROPERTY NAME ALFA "28" PROPERTY GUI_ICON_BACK ALFA "cal_d28.rgb" }
  ITEM { PROPERTY NAME ALFA "29" PROPERTY GUI_ICON_BACK ALFA "cal_d29.rgb" }
  ITEM { PROPERTY NAME ALFA "30" PROPERTY GUI_ICON_BACK ALFA "cal_d30.rgb" }
  ITEM { PROPERTY NAME ALFA "31" PROPERTY GUI_ICON_BACK ALFA "cal_d31.rgb" }
}
POINT { NAME demo_files_a POSITION 1 3 }
POINT { NAME demo_files_b POSITION 33 16 }
POINT { NAME demo_info_a POSITION 35 3 }
POINT { NAME demo_info_b POSITION 69 10 }
POINT { NAME demo_days_a POSITION 35 12 }
POINT { NAME demo_days_b POSITION 70 30 }
NB_SPECIAL_OBJECTS 3
SPEC_OBJ {
  NAME demo_files
  TYPE SELLIST
  LIST demo_files_lst
  DOT1 demo_files_a
  DOT2 demo_files_b
}
SPEC_OBJ {
  NAME demo_info
  TYPE INFOPANEL
  LIST demo_info_lst
  DOT1 demo_info_a
  DOT2 demo_info_b
}
SPEC_OBJ {
  NAME demo_days
  TYPE CALENDAR
  LIST demo_days_lst
  DOT1 demo_days_a
  DOT2 demo_days_b
}
SCREEN {
  NAME data_win
  POSITION 2 2 72 33
  TITLE "Data widgets"
  SPEC_OBJ demo_files
  SPEC_OBJ demo_info
  SPEC_OBJ demo_days
}

# The steps of the demo's assistant "demo_assist" (demo_assist.cpp), shown in the
# toolkit's frame screen assist_win: Return in a step's zone moves to the next one.
ZONE {
  NAME demo_step1_zone
  POSITION 12 4 20
}
ZONE {
  NAME demo_step2_zone
  POSITION 12 4 8
  ATTRIB POSNUM
}
ZONE {
  NAME demo_step3_zone
  POSITION 12 4 20
}
SCREEN {
  NAME demo_step1
  POSITION 0 0 36 16
  TEXT 0 2 4 "Name"
  ZONE demo_step1_zone
}
SCREEN {
  NAME demo_step2
  POSITION 0 0 36 16
  TEXT 0 2 4 "Count"
  ZONE demo_step2_zone
}
SCREEN {
  NAME demo_step3
  POSITION 0 0 36 16
  TEXT 0 2 4 "Comment"
  ZONE demo_step3_zone
}
