# The console's resource file: its invisible objects (the router and the list
# caches), its windows, zones, lists and menus. The windows' procedures are the ones
# registered under "<window>_proc".

# The path of the screens opened inside the main screen: the console shows no path
# panel (no PATHIP), the toolkit looks the list up on each opening.
LIST {
  NAME pathlist
}

# ---- invisible objects: never opened, they receive the console's messages ----
SCREEN {
  NAME router_win
  POSITION 0 0 1 1
  WINPROC router_win_proc
}
SCREEN {
  NAME buffer_device
  POSITION 0 0 1 1
  WINPROC buffer_device_proc
}
SCREEN {
  NAME buffer_drive
  POSITION 0 0 1 1
  WINPROC buffer_drive_proc
}
SCREEN {
  NAME buffer_drvpk
  POSITION 0 0 1 1
  WINPROC buffer_drvpk_proc
}
SCREEN {
  NAME buffer_sch
  POSITION 0 0 1 1
  WINPROC buffer_sch_proc
}
SCREEN {
  NAME buffer_pool
  POSITION 0 0 1 1
  WINPROC buffer_pool_proc
}
SCREEN {
  NAME buffer_savepack
  POSITION 0 0 1 1
  WINPROC buffer_savepack_proc
}
SCREEN {
  NAME buffer_tape
  POSITION 0 0 1 1
  WINPROC buffer_tape_proc
}
SCREEN {
  NAME buffer_usr
  POSITION 0 0 1 1
  WINPROC buffer_usr_proc
}

# ---- lists shared by the windows ----
LIST {
  NAME global_servers_list
}
LIST {
  NAME global_role_list
}
LIST {
  NAME login2_servlst
}
# The path of opened screens, which the toolkit keeps when a panel shows it (none
# does here: without PATHIP it is left alone).
LIST {
  NAME pathlist
}
# The server window's navigation: each line opens its window (Return or a double
# click), as the menu item it names does.
LIST {
  NAME server_nav_lst
  ITEM { PROPERTY NAME ALFA "Users" PROPERTY GUI_MENUITEM ALFA "server_users" }
  ITEM { PROPERTY NAME ALFA "Server administration" PROPERTY GUI_MENUITEM ALFA "server_servadmin" }
  ITEM { PROPERTY NAME ALFA "About" PROPERTY GUI_MENUITEM ALFA "server_about" }
}
LIST {
  NAME user_sel1_lst
}
LIST {
  NAME user_sel2_lst
}
LIST {
  NAME userhst_histolst
}
LIST {
  NAME servadmin_sel1_lst
  PROPERTY FORMAT_RULE ALFA "..................................T.............................T..............T..................."
}
LIST {
  NAME servadminhst_histolst
}
LIST {
  NAME about_lst
}

# ---- the first window: who is connected where ----
# The line and the message area lie in the window's top right part, columns 74 to
# 106 and lines 4 to 11, in sight for the whole session: the windows opened over it
# (the server choice and the server window, a tenth of the window further each) lie
# lower, and every screen whose last column is 73 or further (its frame then reaches
# column 74) starts at line 12, below them, wherever it opens inside the first window.
ZONE {
  NAME login3_server
  TYPE LABEL
  POSITION 74 4 33
}
# Its message area: the console's error, warning and information lines scroll
# through it, each led by its kind's image.
LIST {
  NAME login3_msgip_lst
  PROPERTY MAINPROP ALFA "NAME"
  PROPERTY IP_LINE1 ALFA "ip_err.rgb"
  PROPERTY IP_LINE2 ALFA "ip_warn.rgb"
  PROPERTY IP_LINE3 ALFA "ip_info.rgb"
}
POINT {
  NAME login3_p1
  POSITION 74 6
}
POINT {
  NAME login3_p2
  POSITION 106 11
}
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME login3_msgip TYPE INFOPANEL LIST login3_msgip_lst DOT1 login3_p1 DOT2 login3_p2 }
SCREEN {
  NAME login3_win
  POSITION 0 0 107 50
  TITLE "Okumen"
  WINPROC login3_win_proc
  TEXT 0 2 2 "The backup network's console"
  ZONE login3_server
  SPEC_OBJ login3_msgip
}

# ---- the server choice ----
POINT {
  NAME login2_p1
  POSITION 2 5
}
POINT {
  NAME login2_p2
  POSITION 32 23
}
SCREEN {
  NAME login2_win
  POSITION 6 6 40 31
  TITLE "Server choice"
  WINPROC login2_win_proc
  TEXT 0 2 3 "Backup servers (Return: log in)"
}

# ---- the login window ----
ZONE {
  NAME login_server
  POSITION 14 3 24
}
ZONE {
  NAME login_name
  POSITION 14 6 24
}
ZONE {
  NAME login_pswd
  POSITION 14 9 24
  INVIS
}
ZONE {
  NAME login_lport
  TYPE LABEL
  DEFAULT "Daemon port"
  POSITION 2 12 11
}
ZONE {
  NAME login_port
  POSITION 14 12 8
  ATTRIB POSNUM
}
SCREEN {
  NAME login_win
  POSITION 10 8 49 25
  TITLE "Login"
  WINPROC login_win_proc
  TEXT 0 2 3 "Server"
  TEXT 0 2 6 "Login"
  TEXT 0 2 9 "Password"
  ZONE login_server
  ZONE login_name
  ZONE login_pswd
  ZONE login_lport
  ZONE login_port
}

# ---- the server window and its menus ----
MENU {
  NAME server_session_menu
  ITEM { NAME server_chg_login LABEL "&Change login" FUNCTION userfunc PARAM "server_change_login" }
  ITEM { NAME server_clone LABEL "C&lone" FUNCTION userfunc PARAM "clone" }
  ITEM { NAME server_sep1 TYPE SEPARATOR }
  ITEM { NAME server_quit LABEL "&Quit" FUNCTION userfunc PARAM "quit 1" }
}
MENU {
  NAME server_admin_menu
  ITEM { NAME server_users LABEL "&Users" FUNCTION userfunc PARAM "open_screen user_win" }
  ITEM { NAME server_servadmin LABEL "&Server administration" FUNCTION userfunc PARAM "open_screen servadmin_win" }
  ITEM { NAME server_journal LABEL "&Journal" FUNCTION userfunc PARAM "logconsult" }
  ITEM { NAME server_bkpdone LABEL "Completed &backups" FUNCTION userfunc PARAM "open_screen bkpdone_win" }
  ITEM { NAME server_verbosity LABEL "Message &verbosity" FUNCTION userfunc PARAM "open_screen jrnl_verbo_win" }
  ITEM { NAME server_alerts LABEL "Ale&rts" FUNCTION userfunc PARAM "open_screen alertmain_win" }
  ITEM { NAME server_customers LABEL "&Customers" FUNCTION userfunc PARAM "open_screen customer_win" }
  ITEM { NAME server_clients LABEL "Client &hosts" FUNCTION userfunc PARAM "open_screen adminmain_win" }
  ITEM { NAME server_drives LABEL "&Drives" FUNCTION userfunc PARAM "open_screen drvmain_win" }
  ITEM { NAME server_drvpacks LABEL "Drive &packs" FUNCTION userfunc PARAM "open_screen drvpkmain_win" }
  ITEM { NAME server_tptypes LABEL "&Tape types" FUNCTION userfunc PARAM "open_screen type_win" }
  ITEM { NAME server_libraries LABEL "Tape &libraries" FUNCTION userfunc PARAM "open_screen libmain_win" }
  ITEM { NAME server_detection LABEL "Device d&etection" FUNCTION userfunc PARAM "open_screen oto_win" }
  ITEM { NAME server_pools LABEL "P&ools" FUNCTION userfunc PARAM "open_screen plmain_win" }
  ITEM { NAME server_tapes LABEL "T&apes" FUNCTION userfunc PARAM "open_screen tpmain_win" }
}
MENU {
  NAME server_backup_menu
  ITEM { NAME server_stbkp LABEL "&Start a backup" FUNCTION userfunc PARAM "open_screen stbkp_win" }
  ITEM { NAME server_periodics LABEL "&Periodic backups" FUNCTION userfunc PARAM "open_screen perall_win" }
  ITEM { NAME server_savepacks LABEL "Sa&vepacks" FUNCTION userfunc PARAM "open_screen spk_win" }
  ITEM { NAME server_perallcal LABEL "Scheduled &runs" FUNCTION userfunc PARAM "open_screen perallcal_win" }
  ITEM { NAME server_dupstart LABEL "&Duplicate a tape" FUNCTION userfunc PARAM "open_screen dupstart_win" }
  ITEM { NAME server_jobs LABEL "&Active jobs" FUNCTION userfunc PARAM "open_screen jobs_win" }
  ITEM { NAME server_strst LABEL "Start a res&tore" FUNCTION start_strst }
}
MENU {
  NAME server_window_menu
  ITEM { NAME server_iconify LABEL "&Iconify" FUNCTION userfunc PARAM "iconify" }
  ITEM { NAME server_maximize LABEL "&Maximize" FUNCTION userfunc PARAM "maximize" }
  ITEM { NAME server_help LABEL "&Help" FUNCTION userfunc PARAM "helpx" }
  ITEM { NAME server_settings LABEL "&Settings" FUNCTION userfunc PARAM "ergo_back" }
  ITEM { NAME server_about LABEL "&About" FUNCTION userfunc PARAM "open_screen about_win" }
}
MENU {
  NAME server_menubar
  TYPE HORIZONTAL
  ITEM { NAME server_session LABEL "&Session" FUNCTION submenu PARAM "server_session_menu" }
  ITEM { NAME server_admin LABEL "&Administration" FUNCTION submenu PARAM "server_admin_menu" }
  ITEM { NAME server_backup LABEL "&Backup" FUNCTION submenu PARAM "server_backup_menu" }
  ITEM { NAME server_window LABEL "&Window" FUNCTION submenu PARAM "server_window_menu" }
}
ZONE {
  NAME server_zl2
  TYPE LABEL
  POSITION 12 3 34
}
ZONE {
  NAME server_zl1
  TYPE LABEL
  POSITION 12 5 34
}
POINT {
  NAME server_p1
  POSITION 2 8
}
POINT {
  NAME server_p2
  POSITION 46 18
}
SCREEN {
  NAME server_win
  POSITION 4 4 51 30
  TITLE "Backup server"
  WINPROC server_win_proc
  MENU server_menubar
  TEXT 0 2 3 "Server"
  TEXT 0 2 5 "Login"
  ZONE server_zl2
  ZONE server_zl1
}
SCREEN {
  NAME server2_win
  POSITION 4 4 48 30
  TITLE "Backup server"
  WINPROC server2_win_proc
  MENU server_menubar
}
SCREEN {
  NAME server4_win
  POSITION 4 4 48 30
  TITLE "Backup server"
  WINPROC server4_win_proc
  MENU server_menubar
}
SCREEN {
  NAME server5_win
  POSITION 4 4 48 30
  TITLE "Backup server"
  WINPROC server5_win_proc
  MENU server_menubar
}
SCREEN {
  NAME server6_win
  POSITION 4 4 48 30
  TITLE "Backup server"
  WINPROC server6_win_proc
  MENU server_menubar
}

# ---- users and passwords ----
POINT {
  NAME user_p1
  POSITION 2 3
}
POINT {
  NAME user_p2
  POSITION 22 20
}
POINT {
  NAME user_p3
  POSITION 40 11
}
POINT {
  NAME user_p4
  POSITION 60 20
}
ZONE {
  NAME user_name
  POSITION 34 3 24
}
ZONE {
  NAME user_role
  POSITION 34 5 24
}
ZONE {
  NAME user_email
  POSITION 34 7 24
}
BUTTON {
  NAME user_histo
  LABEL "Status: "
  POSITION 2 24 58
  PARAM user_hist_item
}
BUTTON {
  NAME user_create
  LABEL "&New"
  POSITION 2 22 10
  PARAM user_itp1
}
BUTTON {
  NAME user_delete
  LABEL "&Remove"
  POSITION 14 22 10
  PARAM user_itp2
}
BUTTON {
  NAME user_passwd
  LABEL "&Password"
  POSITION 26 22 12
  PARAM user_itp3
}
MENU {
  NAME user_menu
  ITEM { NAME user_itp1 LABEL "&New user" FUNCTION userfunc PARAM "user_add" }
  ITEM { NAME user_itp2 LABEL "&Remove user" FUNCTION userfunc PARAM "user_remove" }
  ITEM { NAME user_itp3 LABEL "&Password" FUNCTION userfunc PARAM "user_change_pwd" }
  ITEM { NAME user_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen userhst_win" }
}
LIST {
  NAME user_local_lst
  ITEM { PROPERTY MENU_ITEM ALFA "user_itp1" }
  ITEM { PROPERTY MENU_ITEM ALFA "user_itp2" }
  ITEM { PROPERTY MENU_ITEM ALFA "user_itp3" }
}
SCREEN {
  NAME user_win
  POSITION 4 4 65 40
  TITLE "Users"
  WINPROC user_win_proc
  TOOLBAR user_local_lst
  TEXT 0 24 3 "Name"
  TEXT 0 24 5 "Role"
  TEXT 0 24 7 "E-mail"
  TEXT 0 24 10 "Servers"
  ZONE user_name
  ZONE user_role
  ZONE user_email
  BUTTON user_create
  BUTTON user_delete
  BUTTON user_passwd
  BUTTON user_histo
}
POINT {
  NAME userhst_p1
  POSITION 1 1
}
POINT {
  NAME userhst_p2
  POSITION 58 14
}
SCREEN {
  NAME userhst_win
  POSITION 8 8 60 24
  TITLE "Users: messages"
  WINPROC userhst_win_proc
}
ZONE {
  NAME pass_login
  POSITION 20 3 20
}
ZONE {
  NAME pass_oldpwd
  POSITION 20 6 20
  INVIS
}
ZONE {
  NAME pass_pwd
  POSITION 20 9 20
  INVIS
}
ZONE {
  NAME pass_pwd2
  POSITION 20 12 20
  INVIS
}
SCREEN {
  NAME pass_win
  POSITION 12 10 53 25
  TITLE "Password"
  WINPROC pass_win_proc
  TEXT 0 2 3 "Login"
  TEXT 0 2 6 "Old password"
  TEXT 0 2 9 "New password"
  TEXT 0 2 12 "New again"
  ZONE pass_login
  ZONE pass_oldpwd
  ZONE pass_pwd
  ZONE pass_pwd2
}

# ---- server administration ----
POINT {
  NAME servadmin_p1
  POSITION 2 5
}
POINT {
  NAME servadmin_p2
  POSITION 68 18
}
BUTTON {
  NAME servadmin_remove_client
  LABEL "&Remove host"
  POSITION 2 22 16
  PARAM servadmin_remove_item
}
BUTTON {
  NAME servadmin_histo
  LABEL "Status: "
  POSITION 2 25 66
  PARAM servadmin_hist_item
}
MENU {
  NAME servadmin_menu
  ITEM { NAME servadmin_remove_item LABEL "&Remove host" FUNCTION userfunc PARAM "servadmin_remove_client" }
  ITEM { NAME servadmin_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen servadminhst_win" }
}
SCREEN {
  NAME servadmin_win
  POSITION 4 12 73 50
  TITLE "Server administration"
  WINPROC servadmin_win_proc
  TEXT 0 2 3 "Host, address, daemon port, version"
  BUTTON servadmin_remove_client
  BUTTON servadmin_histo
}
POINT {
  NAME servadminhst_p1
  POSITION 1 1
}
POINT {
  NAME servadminhst_p2
  POSITION 58 14
}
SCREEN {
  NAME servadminhst_win
  POSITION 8 8 60 24
  TITLE "Server administration: messages"
  WINPROC servadminhst_win_proc
}

# ---- about ----
POINT {
  NAME about_p1
  POSITION 2 3
}
POINT {
  NAME about_p2
  POSITION 46 11
}
ZONE {
  NAME about_interface_vers
  TYPE LABEL
  POSITION 2 13 44
}
ZONE {
  NAME about_server_vers
  TYPE LABEL
  POSITION 2 15 44
}
SCREEN {
  NAME about_win
  POSITION 8 6 55 26
  TITLE "About"
  WINPROC about_win_proc
  ZONE about_interface_vers
  ZONE about_server_vers
}

# ---- The backup monitor bkp_bkpwin, its history window and the flow meter flow_win.
LIST { NAME bkp_drv_lst }
LIST { NAME bkp_sel1_lst }
LIST { NAME bkphst_histolst }
# The monitor's gauge is taller than wide: with the gauge's default scale the labels
# of both ends would lie outside it (the lowest left of its border, the highest
# pushed onto the one before); a narrower, flatter scale with shorter ticks keeps
# them inside.
LIST {
  NAME bkp_mx_lst
  PROPERTY CURVE_PERCENT_X1 ALFA "18"
  PROPERTY CURVE_PERCENT_X2 ALFA "82"
  PROPERTY CURVE_PERCENT_Y1 ALFA "26"
  PROPERTY CURVE_PERCENT_Y2 ALFA "38"
  PROPERTY GRAD_PER_THICK ALFA "4"
  PROPERTY END_METRIX ALFA "15"
  PROPERTY METRIX_INC ALFA "3"
  PROPERTY METRIX_INTERVAL ALFA "3"
}
LIST { NAME flow_mx_list }
LIST {
  NAME bkphst_sel_lst
  PROPERTY MAINPROP ALFA "NAME"
}
ZONE { NAME bkp_zl1 TYPE LABEL POSITION 12 3 20 }
ZONE { NAME bkp_zl2 TYPE LABEL POSITION 12 5 20 }
ZONE { NAME bkp_zl3 TYPE LABEL POSITION 12 7 20 }
ZONE { NAME bkp_zl4 TYPE LABEL POSITION 12 9 20 }
ZONE { NAME bkp_zl8 TYPE LABEL POSITION 46 3 14 }
ZONE { NAME bkp_zl5 TYPE LABEL POSITION 46 5 14 }
ZONE { NAME bkp_zl6 TYPE LABEL POSITION 46 7 14 }
ZONE { NAME bkp_zl7 TYPE LABEL POSITION 46 9 20 }
ZONE { NAME bkp_fzl1 TYPE LABEL POSITION 12 11 8 }
ZONE { NAME bkp_zlcruise TYPE LABEL POSITION 46 30 20 }
ZONE { NAME bkp_sl5 TYPE LABEL POSITION 46 11 18 }
ZONE { NAME bkp_sel_drv TYPE XZINLIST POSITION 12 13 20 PARAM "bkp_drv_lst:NAME:NUM" }
BUTTON { NAME bkp_f1bt LABEL "1" POSITION 1 17 3 }
ZONE { NAME bkp_f1zl0 TYPE LABEL POSITION 5 17 4 }
ZONE { NAME bkp_f1zl1 TYPE LABEL POSITION 10 17 14 }
ZONE { NAME bkp_f1zl2 TYPE LABEL POSITION 25 17 4 }
ZONE { NAME bkp_f1zl3 TYPE LABEL POSITION 30 17 8 }
ZONE { NAME bkp_f1zl4 TYPE LABEL POSITION 39 17 24 }
BUTTON { NAME bkp_f2bt LABEL "2" POSITION 1 19 3 }
ZONE { NAME bkp_f2zl0 TYPE LABEL POSITION 5 19 4 }
ZONE { NAME bkp_f2zl1 TYPE LABEL POSITION 10 19 14 }
ZONE { NAME bkp_f2zl2 TYPE LABEL POSITION 25 19 4 }
ZONE { NAME bkp_f2zl3 TYPE LABEL POSITION 30 19 8 }
ZONE { NAME bkp_f2zl4 TYPE LABEL POSITION 39 19 24 }
BUTTON { NAME bkp_f3bt LABEL "3" POSITION 1 21 3 }
ZONE { NAME bkp_f3zl0 TYPE LABEL POSITION 5 21 4 }
ZONE { NAME bkp_f3zl1 TYPE LABEL POSITION 10 21 14 }
ZONE { NAME bkp_f3zl2 TYPE LABEL POSITION 25 21 4 }
ZONE { NAME bkp_f3zl3 TYPE LABEL POSITION 30 21 8 }
ZONE { NAME bkp_f3zl4 TYPE LABEL POSITION 39 21 24 }
BUTTON { NAME bkp_f4bt LABEL "4" POSITION 1 23 3 }
ZONE { NAME bkp_f4zl0 TYPE LABEL POSITION 5 23 4 }
ZONE { NAME bkp_f4zl1 TYPE LABEL POSITION 10 23 14 }
ZONE { NAME bkp_f4zl2 TYPE LABEL POSITION 25 23 4 }
ZONE { NAME bkp_f4zl3 TYPE LABEL POSITION 30 23 8 }
ZONE { NAME bkp_f4zl4 TYPE LABEL POSITION 39 23 24 }
BUTTON { NAME bkp_f5bt LABEL "5" POSITION 1 25 3 }
ZONE { NAME bkp_f5zl0 TYPE LABEL POSITION 5 25 4 }
ZONE { NAME bkp_f5zl1 TYPE LABEL POSITION 10 25 14 }
ZONE { NAME bkp_f5zl2 TYPE LABEL POSITION 25 25 4 }
ZONE { NAME bkp_f5zl3 TYPE LABEL POSITION 30 25 8 }
ZONE { NAME bkp_f5zl4 TYPE LABEL POSITION 39 25 24 }
BUTTON { NAME bkp_drvbt LABEL "&Answer" POSITION 46 11 12 }
BUTTON { NAME bkp_bt2 LABEL "Mode" POSITION 34 13 12 }
BUTTON { NAME bkp_bt3 LABEL "Unit" POSITION 48 13 12 }
BUTTON { NAME bkp_histo LABEL "Status: " POSITION 1 34 64 PARAM bkp_hist_item }
MENU {
  NAME bkp_menu
  ITEM { NAME bkp_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen bkphst_win" }
  ITEM { NAME bkp_abort_item LABEL "A&bort the backup" FUNCTION bkp_stop }
  ITEM { NAME bkp_op_item LABEL "&Operations" FUNCTION bkp_oplist }
  ITEM { NAME bkp_spk_item LABEL "Add a &savepack" FUNCTION bkp_add_savepack }
  ITEM { NAME bkp_it2 LABEL "&Keep the job alive" FUNCTION bkp_keep_alive }
  ITEM { NAME bkp_it3 LABEL "&Let the job end" FUNCTION bkp_stop_alive }
}
LIST {
  NAME bkp_local_lst
  ITEM { PROPERTY MENU_ITEM ALFA "bkp_hist_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "bkp_abort_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "bkp_op_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "bkp_spk_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "bkp_it2" }
  ITEM { PROPERTY MENU_ITEM ALFA "bkp_it3" }
}
POINT { NAME bkp_mx_p1 POSITION 67 3 }
POINT { NAME bkp_mx_p2 POSITION 88 26 }
POINT { NAME bkp_csb_p1 POSITION 1 30 }
POINT { NAME bkp_csb_p2 POSITION 44 32 }
POINT { NAME bkp_fsb_p1 POSITION 64 17 }
POINT { NAME bkp_fsb_p2 POSITION 66 27 }
NB_SPECIAL_OBJECTS 3
SPEC_OBJ { NAME bkp_mx TYPE METRIX LIST bkp_mx_lst DOT1 bkp_mx_p1 DOT2 bkp_mx_p2 }
SPEC_OBJ { NAME bkp_csb TYPE SCROLLBAR DOT1 bkp_csb_p1 DOT2 bkp_csb_p2 }
SPEC_OBJ { NAME bkp_fsb TYPE SCROLLBAR DOT1 bkp_fsb_p1 DOT2 bkp_fsb_p2 }
SCREEN {
  NAME bkp_bkpwin
  POSITION 2 12 91 48
  TITLE "Backup monitor"
  WINPROC bkp_bkpwin_proc
  TOOLBAR bkp_local_lst
  TEXT 0 1 3 "Server"
  TEXT 0 1 5 "Savepack"
  TEXT 0 1 7 "Drive pack"
  TEXT 0 1 9 "Pool"
  TEXT 0 1 11 "Flows"
  TEXT 0 34 3 "Time"
  TEXT 0 34 5 "Instant"
  TEXT 0 34 7 "Average"
  TEXT 0 1 13 "Drive"
  TEXT 0 1 28 "Cruise speed"
  ZONE bkp_zl1
  ZONE bkp_zl2
  ZONE bkp_zl3
  ZONE bkp_zl4
  ZONE bkp_zl8
  ZONE bkp_zl5
  ZONE bkp_zl6
  ZONE bkp_zl7
  ZONE bkp_fzl1
  ZONE bkp_zlcruise
  ZONE bkp_sl5
  ZONE bkp_sel_drv
  BUTTON bkp_f1bt
  ZONE bkp_f1zl0
  ZONE bkp_f1zl1
  ZONE bkp_f1zl2
  ZONE bkp_f1zl3
  ZONE bkp_f1zl4
  BUTTON bkp_f2bt
  ZONE bkp_f2zl0
  ZONE bkp_f2zl1
  ZONE bkp_f2zl2
  ZONE bkp_f2zl3
  ZONE bkp_f2zl4
  BUTTON bkp_f3bt
  ZONE bkp_f3zl0
  ZONE bkp_f3zl1
  ZONE bkp_f3zl2
  ZONE bkp_f3zl3
  ZONE bkp_f3zl4
  BUTTON bkp_f4bt
  ZONE bkp_f4zl0
  ZONE bkp_f4zl1
  ZONE bkp_f4zl2
  ZONE bkp_f4zl3
  ZONE bkp_f4zl4
  BUTTON bkp_f5bt
  ZONE bkp_f5zl0
  ZONE bkp_f5zl1
  ZONE bkp_f5zl2
  ZONE bkp_f5zl3
  ZONE bkp_f5zl4
  BUTTON bkp_drvbt
  BUTTON bkp_bt2
  BUTTON bkp_bt3
  BUTTON bkp_histo
  SPEC_OBJ bkp_mx
  SPEC_OBJ bkp_csb
  SPEC_OBJ bkp_fsb
}
POINT { NAME bkphst_p1 POSITION 1 3 }
POINT { NAME bkphst_p2 POSITION 58 16 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME bkphst_histo TYPE SELLIST LIST bkphst_histolst DOT1 bkphst_p1 DOT2 bkphst_p2 }
SCREEN {
  NAME bkphst_win
  POSITION 8 8 67 25
  TITLE "Backup monitor: messages"
  WINPROC bkphst_win_proc
  SPEC_OBJ bkphst_histo
}
ZONE { NAME flow_slot TYPE LABEL POSITION 14 1 10 }
ZONE { NAME flow_compress TYPE LABEL POSITION 14 3 10 }
ZONE { NAME flow_instant TYPE LABEL POSITION 14 5 16 }
ZONE { NAME flow_average TYPE LABEL POSITION 14 7 16 }
ZONE { NAME flow_info TYPE LABEL POSITION 14 9 20 }
ZONE { NAME flow_message TYPE LABEL POSITION 14 11 44 }
POINT { NAME flow_p1 POSITION 34 1 }
POINT { NAME flow_p2 POSITION 58 10 }
SCREEN {
  NAME flow_win
  POSITION 10 10 69 23
  TITLE "Flow"
  WINPROC flow_win_proc
  TEXT 0 1 1 "Drive"
  TEXT 0 1 3 "Compression"
  TEXT 0 1 5 "Instant"
  TEXT 0 1 7 "Average"
  TEXT 0 1 9 "State"
  TEXT 0 1 11 "Message"
  ZONE flow_slot
  ZONE flow_compress
  ZONE flow_instant
  ZONE flow_average
  ZONE flow_info
  ZONE flow_message
}

# ---- journals: the journal consult and its months, the histories of one tape or
# drive, the verbosity of the journal's messages, the completed backups and the
# journal of one of them ----
LIST {
  NAME tape_consult_lst
  PROPERTY REGEXP ALFA "A .......... ..:..:.. ....*"
  PROPERTY TITLE ALFA "Journal of %s"
}
LIST {
  NAME drv_consult_lst
  PROPERTY REGEXP ALFA "A .......... ..:..:.. ....*"
  PROPERTY TITLE ALFA "Journal of %s"
}
LIST {
  NAME jrnl_sel1_lst
  PROPERTY MODE ALFA "5"
  PROPERTY FORMAT_FUNC ALFA "journal_format_fn"
}
LIST {
  NAME jrnl_list_sel1_lst
  PROPERTY MAINPROP ALFA "NAME"
}
MENU {
  NAME jrnl_months_menu
  ITEM { NAME jrnl_month1 LABEL "&January" FUNCTION userfunc PARAM "log_set_month 1" }
  ITEM { NAME jrnl_month2 LABEL "&February" FUNCTION userfunc PARAM "log_set_month 2" }
  ITEM { NAME jrnl_month3 LABEL "&March" FUNCTION userfunc PARAM "log_set_month 3" }
  ITEM { NAME jrnl_month4 LABEL "&April" FUNCTION userfunc PARAM "log_set_month 4" }
  ITEM { NAME jrnl_month5 LABEL "Ma&y" FUNCTION userfunc PARAM "log_set_month 5" }
  ITEM { NAME jrnl_month6 LABEL "J&une" FUNCTION userfunc PARAM "log_set_month 6" }
  ITEM { NAME jrnl_month7 LABEL "Ju&ly" FUNCTION userfunc PARAM "log_set_month 7" }
  ITEM { NAME jrnl_month8 LABEL "Au&gust" FUNCTION userfunc PARAM "log_set_month 8" }
  ITEM { NAME jrnl_month9 LABEL "&September" FUNCTION userfunc PARAM "log_set_month 9" }
  ITEM { NAME jrnl_month10 LABEL "&October" FUNCTION userfunc PARAM "log_set_month 10" }
  ITEM { NAME jrnl_month11 LABEL "&November" FUNCTION userfunc PARAM "log_set_month 11" }
  ITEM { NAME jrnl_month12 LABEL "&December" FUNCTION userfunc PARAM "log_set_month 12" }
}
MENU {
  NAME jrnl_actions_menu
  ITEM { NAME jrnl_months_item LABEL "Months &kept" FUNCTION userfunc PARAM "open_screen jrnl_list_win" }
  ITEM { NAME jrnl_verbo_item LABEL "&Verbosity of the line" FUNCTION userfunc PARAM "change_jrnl_verbo_msg" }
  ITEM { NAME jrnl_reload_item LABEL "&Reload" FUNCTION userfunc PARAM "logconsult" }
}
LIST {
  NAME jrnl_local_lst
  ITEM { PROPERTY MENU_ITEM ALFA "jrnl_months_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "jrnl_verbo_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "jrnl_reload_item" }
}
MENU {
  NAME jrnl_menubar
  TYPE HORIZONTAL
  ITEM { NAME jrnl_months LABEL "&Month" FUNCTION submenu PARAM "jrnl_months_menu" }
  ITEM { NAME jrnl_actions LABEL "&Journal" FUNCTION submenu PARAM "jrnl_actions_menu" }
}
BUTTON {
  NAME jrnl_info
  TYPE CHECK_BUTTON
  IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb
  LABEL "&Information"
  POSITION 2 3 18
}
BUTTON {
  NAME jrnl_warning
  TYPE CHECK_BUTTON
  IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb
  LABEL "&Warnings"
  POSITION 22 3 18
}
BUTTON {
  NAME jrnl_error
  TYPE CHECK_BUTTON
  IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb
  LABEL "&Errors"
  POSITION 42 3 18
}
BUTTON {
  NAME jrnl_high_level
  TYPE RADIO_BUTTON
  IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb
  LABEL "&High"
  FAMILY jrnl_levels
  DEFAULT
  POSITION 2 5 14
}
BUTTON {
  NAME jrnl_med_level
  TYPE RADIO_BUTTON
  IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb
  LABEL "Me&dium"
  FAMILY jrnl_levels
  POSITION 18 5 14
}
BUTTON {
  NAME jrnl_low_level
  TYPE RADIO_BUTTON
  IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb
  LABEL "&Low"
  FAMILY jrnl_levels
  POSITION 34 5 14
}
BUTTON {
  NAME jrnl_bu1
  LABEL "Mon&ths"
  POSITION 2 29 12
  PARAM jrnl_months_item
}
BUTTON {
  NAME jrnl_verbo
  LABEL "&Verbosity"
  POSITION 16 29 12
  PARAM jrnl_verbo_item
}
ZONE {
  NAME jrnl_month
  TYPE LABEL
  POSITION 52 5 26
}
POINT { NAME jrnl_p1 POSITION 2 7 }
POINT { NAME jrnl_p2 POSITION 78 27 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME jrnl_sel1 TYPE SELLIST LIST jrnl_sel1_lst DOT1 jrnl_p1 DOT2 jrnl_p2 }
SCREEN {
  NAME jrnl_win
  POSITION 1 12 80 43
  TITLE "Journal"
  WINPROC jrnl_win_proc
  TOOLBAR jrnl_local_lst
  MENU jrnl_menubar
  BUTTON jrnl_info
  BUTTON jrnl_warning
  BUTTON jrnl_error
  BUTTON jrnl_high_level
  BUTTON jrnl_med_level
  BUTTON jrnl_low_level
  ZONE jrnl_month
  POINT jrnl_p1
  POINT jrnl_p2
  SPEC_OBJ jrnl_sel1
  BUTTON jrnl_bu1
  BUTTON jrnl_verbo
}
POINT { NAME jrnl_list_p1 POSITION 2 5 }
POINT { NAME jrnl_list_p2 POSITION 28 17 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME jrnl_list_sel1 TYPE SELLIST LIST jrnl_list_sel1_lst DOT1 jrnl_list_p1 DOT2 jrnl_list_p2 }
SCREEN {
  NAME jrnl_list_win
  POSITION 20 6 49 25
  TITLE "Months kept"
  WINPROC jrnl_list_win_proc
  TEXT 0 2 3 "Month (Return: show it)"
  POINT jrnl_list_p1
  POINT jrnl_list_p2
  SPEC_OBJ jrnl_list_sel1
}

# The verbosity catalogue: sections, their messages, the level chosen.
LIST {
  NAME jrnl_verbo_sel1_lst
  PROPERTY MAINPROP ALFA "SECTION_NAME"
}
LIST {
  NAME jrnl_verbo_msg_lst
  PROPERTY FORMAT_RULE ALFA "...........................................................T..............T........................"
  PROPERTY MAINPROP ALFA "NAME"
}
LIST {
  NAME jrnl_verbo_value_lst
}
LIST {
  NAME jrnl_verbohst_histolst
}
MENU {
  NAME jrnl_verbo_menu
  ITEM { NAME jrnl_verbo_set_item LABEL "&Set the level" FUNCTION userfunc PARAM "apply_set_level" }
  ITEM { NAME jrnl_verbo_reset_item LABEL "&Default level" FUNCTION userfunc PARAM "reset_set_level" }
  ITEM { NAME jrnl_verbo_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen jrnl_verbohst_win" }
}
ZONE {
  NAME jrnl_verbo_value
  POSITION 12 25 10
}
BUTTON {
  NAME jrnl_verbo_apply
  LABEL "&Set"
  POSITION 24 25 10
  PARAM jrnl_verbo_set_item
}
BUTTON {
  NAME jrnl_verbo_reset
  LABEL "&Default"
  POSITION 36 25 10
  PARAM jrnl_verbo_reset_item
}
BUTTON {
  NAME jrnl_verbo_histo
  LABEL "Status: "
  POSITION 2 28 74
  PARAM jrnl_verbo_hist_item
}
POINT { NAME jrnl_verbo_p1 POSITION 2 3 }
POINT { NAME jrnl_verbo_p2 POSITION 20 23 }
POINT { NAME jrnl_verbo_p3 POSITION 22 3 }
POINT { NAME jrnl_verbo_p4 POSITION 76 23 }
NB_SPECIAL_OBJECTS 2
SPEC_OBJ { NAME jrnl_verbo_sel1 TYPE SELLIST LIST jrnl_verbo_sel1_lst DOT1 jrnl_verbo_p1 DOT2 jrnl_verbo_p2 }
SPEC_OBJ { NAME jrnl_verbo_msg_sel TYPE SELLIST LIST jrnl_verbo_msg_lst DOT1 jrnl_verbo_p3 DOT2 jrnl_verbo_p4 }
SCREEN {
  NAME jrnl_verbo_win
  POSITION 2 12 79 42
  TITLE "Message verbosity"
  WINPROC jrnl_verbo_win_proc
  TEXT 0 2 25 "Level"
  POINT jrnl_verbo_p1
  POINT jrnl_verbo_p2
  POINT jrnl_verbo_p3
  POINT jrnl_verbo_p4
  SPEC_OBJ jrnl_verbo_sel1
  SPEC_OBJ jrnl_verbo_msg_sel
  ZONE jrnl_verbo_value
  BUTTON jrnl_verbo_apply
  BUTTON jrnl_verbo_reset
  BUTTON jrnl_verbo_histo
}
POINT { NAME jrnl_verbohst_p1 POSITION 2 3 }
POINT { NAME jrnl_verbohst_p2 POSITION 58 15 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME jrnl_verbohst_histo TYPE SELLIST LIST jrnl_verbohst_histolst DOT1 jrnl_verbohst_p1 DOT2 jrnl_verbohst_p2 }
SCREEN {
  NAME jrnl_verbohst_win
  POSITION 10 10 69 27
  TITLE "Message verbosity: history"
  WINPROC jrnl_verbohst_win_proc
  POINT jrnl_verbohst_p1
  POINT jrnl_verbohst_p2
  SPEC_OBJ jrnl_verbohst_histo
}

# The verbosity of one journal line's message.
LIST {
  NAME change_verbo_value_lst
}
MENU {
  NAME change_verbo_menu
  ITEM { NAME change_verbo_apply_item LABEL "&Set the level" FUNCTION userfunc PARAM "apply_set_new_level" }
}
ZONE {
  NAME change_verbo_complete_msg
  TYPE LABEL
  POSITION 2 3 66
}
ZONE {
  NAME change_verbo_template_msg
  TYPE LABEL
  POSITION 2 5 66
}
ZONE {
  NAME change_verbo_value
  POSITION 12 8 10
}
BUTTON {
  NAME change_verbo_apply_level
  LABEL "&Set"
  POSITION 24 8 10
  PARAM change_verbo_apply_item
}
SCREEN {
  NAME change_verbo_win
  POSITION 6 12 75 22
  TITLE "Verbosity of a message"
  WINPROC change_verbo_win_proc
  TEXT 0 2 8 "Level"
  ZONE change_verbo_complete_msg
  ZONE change_verbo_template_msg
  ZONE change_verbo_value
  BUTTON change_verbo_apply_level
}

# The completed backups and the journal of one of them.
LIST {
  NAME bkpdone_sel1_lst
  PROPERTY MAINPROP ALFA "NAME"
  PROPERTY NB_BACKUP ALFA "10"
  PROPERTY FORMAT_RULE ALFA "...............T......T..............T............T............"
}
LIST {
  NAME bkpdone_histolst
}
LIST {
  NAME bkpjrnl_sel1_lst
  PROPERTY MODE ALFA "5"
  PROPERTY FORMAT_FUNC ALFA "journal_format_fn"
}
MENU {
  NAME bkpdone_menu
  ITEM { NAME bkpdone_journal_item LABEL "&Journal" FUNCTION userfunc PARAM "bkpdone_journal" }
  ITEM { NAME bkpdone_refresh_item LABEL "&Refresh" FUNCTION userfunc PARAM "bkpdone_refresh" }
  ITEM { NAME bkpjrnl_verbo_item LABEL "&Verbosity of the line" FUNCTION userfunc PARAM "change_verbo_msg" }
}
BUTTON {
  NAME bkpdone_journal
  LABEL "&Journal"
  POSITION 2 20 12
  PARAM bkpdone_journal_item
}
BUTTON {
  NAME bkpdone_refresh
  LABEL "&Refresh"
  POSITION 16 20 12
  PARAM bkpdone_refresh_item
}
POINT { NAME bkpdone_p1 POSITION 2 5 }
POINT { NAME bkpdone_p2 POSITION 70 18 }
POINT { NAME bkpdone_p3 POSITION 2 22 }
POINT { NAME bkpdone_p4 POSITION 70 25 }
NB_SPECIAL_OBJECTS 2
SPEC_OBJ { NAME bkpdone_sel1 TYPE SELLIST LIST bkpdone_sel1_lst DOT1 bkpdone_p1 DOT2 bkpdone_p2 }
SPEC_OBJ { NAME bkpdone_histo TYPE SELLIST LIST bkpdone_histolst DOT1 bkpdone_p3 DOT2 bkpdone_p4 }
SCREEN {
  NAME bkpdone_win
  POSITION 3 12 84 45
  TITLE "Completed backups"
  WINPROC bkpdone_win_proc
  TEXT 0 2 3 "Start, end, savepack, pool, drive pack (Return: journal)"
  POINT bkpdone_p1
  POINT bkpdone_p2
  POINT bkpdone_p3
  POINT bkpdone_p4
  SPEC_OBJ bkpdone_sel1
  SPEC_OBJ bkpdone_histo
  BUTTON bkpdone_journal
  BUTTON bkpdone_refresh
}
ZONE {
  NAME bkpjrnl_comment
  TYPE LABEL
  POSITION 2 3 60
}
BUTTON {
  NAME bkpjrnl_info
  TYPE CHECK_BUTTON
  IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb
  LABEL "&Information"
  POSITION 2 5 18
}
BUTTON {
  NAME bkpjrnl_warning
  TYPE CHECK_BUTTON
  IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb
  LABEL "&Warnings"
  POSITION 22 5 18
}
BUTTON {
  NAME bkpjrnl_error
  TYPE CHECK_BUTTON
  IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb
  LABEL "&Errors"
  POSITION 42 5 18
}
BUTTON {
  NAME bkpjrnl_high_level
  TYPE RADIO_BUTTON
  IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb
  LABEL "&High"
  FAMILY bkpjrnl_levels
  DEFAULT
  POSITION 2 7 14
}
BUTTON {
  NAME bkpjrnl_med_level
  TYPE RADIO_BUTTON
  IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb
  LABEL "Me&dium"
  FAMILY bkpjrnl_levels
  POSITION 18 7 14
}
BUTTON {
  NAME bkpjrnl_low_level
  TYPE RADIO_BUTTON
  IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb
  LABEL "&Low"
  FAMILY bkpjrnl_levels
  POSITION 34 7 14
}
BUTTON {
  NAME bkpjrnl_verbo
  LABEL "&Verbosity"
  POSITION 2 30 12
  PARAM bkpjrnl_verbo_item
}
POINT { NAME bkpjrnl_p1 POSITION 2 9 }
POINT { NAME bkpjrnl_p2 POSITION 78 28 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME bkpjrnl_sel1 TYPE SELLIST LIST bkpjrnl_sel1_lst DOT1 bkpjrnl_p1 DOT2 bkpjrnl_p2 }
SCREEN {
  NAME bkpjrnl_win
  POSITION 1 12 80 44
  TITLE "Journal of a backup"
  WINPROC bkpjrnl_win_proc
  ZONE bkpjrnl_comment
  BUTTON bkpjrnl_info
  BUTTON bkpjrnl_warning
  BUTTON bkpjrnl_error
  BUTTON bkpjrnl_high_level
  BUTTON bkpjrnl_med_level
  BUTTON bkpjrnl_low_level
  POINT bkpjrnl_p1
  POINT bkpjrnl_p2
  SPEC_OBJ bkpjrnl_sel1
  BUTTON bkpjrnl_verbo
}
# ---- The start-backup screen stbkp_win, its history window and the advanced parameters.
LIST { NAME stbkp_spklist }
LIST { NAME stbkp_poolist }
LIST { NAME stbkp_dpklist }
LIST { NAME stbkp_flowslst }
LIST {
  NAME stbkp_bkplist
  PROPERTY NB_BKP ALFA "20"
}
LIST {
  NAME stbkp_totinclist
  ITEM { PROPERTY NAME ALFA "TOTAL" }
  ITEM { PROPERTY NAME ALFA "INCREMENTAL" }
  ITEM { PROPERTY NAME ALFA "TOTAL_A" }
}
LIST {
  NAME stbkp_newtapelist
  ITEM { PROPERTY NAME ALFA "NO" }
  ITEM { PROPERTY NAME ALFA "YES" }
}
LIST {
  NAME stbkp_retenlist
  ITEM { PROPERTY NAME ALFA "Days" PROPERTY UNAME ALFA "D" }
  ITEM { PROPERTY NAME ALFA "Weeks" PROPERTY UNAME ALFA "W" }
  ITEM { PROPERTY NAME ALFA "Months" PROPERTY UNAME ALFA "M" }
  ITEM { PROPERTY NAME ALFA "Years" PROPERTY UNAME ALFA "Y" }
}
LIST {
  NAME stbkp_contlst
  ITEM { PROPERTY NAME ALFA "0" }
  ITEM { PROPERTY NAME ALFA "1" }
}
LIST {
  NAME stbkp_emaillst
  ITEM { PROPERTY NAME ALFA "No" PROPERTY UNAME ALFA "0" }
  ITEM { PROPERTY NAME ALFA "Yes" PROPERTY UNAME ALFA "1" }
}
LIST { NAME stbkphst_histolst }
LIST {
  NAME adv_param_sel1_lst
  PROPERTY FORMAT_RULE ALFA "............................................T......................................................"
}
ZONE { NAME stbkp_bkpz1 TYPE XZINLIST POSITION 16 3 30 PARAM "stbkp_spklist:NAME:SKID" }
ZONE { NAME stbkp_bkpz2 TYPE XZINLIST POSITION 16 5 30 PARAM "stbkp_poolist:NAME:PLID" }
ZONE { NAME stbkp_bkpz3 TYPE XZINLIST POSITION 16 7 30 PARAM "stbkp_dpklist:NAME:DKID" }
ZONE { NAME stbkp_bkpz7 TYPE XZINLIST POSITION 16 9 30 PARAM "stbkp_newtapelist:NAME:NAME" }
ZONE { NAME stbkp_bkpz4 TYPE XZINLIST POSITION 16 11 30 PARAM "stbkp_totinclist:NAME:NAME" }
ZONE { NAME stbkp_bkpsl1 TYPE LABEL DEFAULT "Based on" POSITION 1 13 14 }
ZONE { NAME stbkp_bkpz6 TYPE XZINLIST POSITION 16 13 30 PARAM "stbkp_bkplist:DATE:UDATE" }
ZONE { NAME stbkp_bkpsl2 TYPE LABEL DEFAULT "Retention" POSITION 1 15 14 }
ZONE { NAME stbkp_bkpz9 POSITION 16 15 6 }
ZONE { NAME stbkp_bkpz10 TYPE XZINLIST POSITION 24 15 22 PARAM "stbkp_retenlist:NAME:UNAME" }
ZONE { NAME stbkp_continuous TYPE XZINLIST POSITION 16 17 30 PARAM "stbkp_contlst:NAME:NAME" }
ZONE { NAME stbkp_flows TYPE XZINLIST POSITION 16 19 30 PARAM "stbkp_flowslst:UNAME:NAME" }
ZONE { NAME stbkp_comment POSITION 16 21 30 }
ZONE { NAME stbkp_tag POSITION 16 23 30 }
ZONE { NAME stbkp_email TYPE XZINLIST POSITION 16 25 30 PARAM "stbkp_emaillst:NAME:UNAME" }
ZONE { NAME stbkp_bkpzl1 TYPE LABEL POSITION 50 3 34 }
BUTTON { NAME stbkp_bkpbu7 LABEL "+h" POSITION 50 5 5 }
BUTTON { NAME stbkp_bkpbu8 LABEL "-h" POSITION 56 5 5 }
BUTTON { NAME stbkp_bkpbu9 LABEL "+m" POSITION 62 5 5 }
BUTTON { NAME stbkp_bkpbu10 LABEL "-m" POSITION 68 5 5 }
BUTTON { NAME stbkp_bkpbu11 LABEL "+d" POSITION 50 7 5 }
BUTTON { NAME stbkp_bkpbu12 LABEL "-d" POSITION 56 7 5 }
BUTTON { NAME stbkp_bkpbu13 LABEL "+M" POSITION 62 7 5 }
BUTTON { NAME stbkp_bkpbu14 LABEL "-M" POSITION 68 7 5 }
BUTTON { NAME stbkp_bkpbu15 LABEL "+y" POSITION 74 7 5 }
BUTTON { NAME stbkp_bkpbu16 LABEL "-y" POSITION 80 7 5 }
BUTTON { NAME stbkp_histo LABEL "Status: " POSITION 1 28 84 PARAM stbkp_hist_item }
MENU {
  NAME stbkp_menu
  ITEM { NAME stbkp_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen stbkphst_win" }
  ITEM { NAME stbkp_adv_item LABEL "&Advanced parameters" FUNCTION userfunc PARAM "open_screen adv_param_win" }
}
LIST {
  NAME stbkp_local_lst
  ITEM { PROPERTY MENU_ITEM ALFA "stbkp_hist_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "stbkp_adv_item" }
}
SCREEN {
  NAME stbkp_win
  POSITION 4 12 90 42
  TITLE "Start a backup"
  WINPROC stbkp_win_proc
  TOOLBAR stbkp_local_lst
  TEXT 0 1 3 "Savepack"
  TEXT 0 1 5 "Pool"
  TEXT 0 1 7 "Drive pack"
  TEXT 0 1 9 "New tape"
  TEXT 0 1 11 "Type"
  TEXT 0 1 17 "Continuous"
  TEXT 0 1 19 "Flows"
  TEXT 0 1 21 "Comment"
  TEXT 0 1 23 "Tag"
  TEXT 0 1 25 "E-mail"
  ZONE stbkp_bkpz1
  ZONE stbkp_bkpz2
  ZONE stbkp_bkpz3
  ZONE stbkp_bkpz7
  ZONE stbkp_bkpz4
  ZONE stbkp_bkpsl1
  ZONE stbkp_bkpz6
  ZONE stbkp_bkpsl2
  ZONE stbkp_bkpz9
  ZONE stbkp_bkpz10
  ZONE stbkp_continuous
  ZONE stbkp_flows
  ZONE stbkp_comment
  ZONE stbkp_tag
  ZONE stbkp_email
  ZONE stbkp_bkpzl1
  BUTTON stbkp_bkpbu7
  BUTTON stbkp_bkpbu8
  BUTTON stbkp_bkpbu9
  BUTTON stbkp_bkpbu10
  BUTTON stbkp_bkpbu11
  BUTTON stbkp_bkpbu12
  BUTTON stbkp_bkpbu13
  BUTTON stbkp_bkpbu14
  BUTTON stbkp_bkpbu15
  BUTTON stbkp_bkpbu16
  BUTTON stbkp_histo
}
POINT { NAME stbkphst_p1 POSITION 1 3 }
POINT { NAME stbkphst_p2 POSITION 58 16 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME stbkphst_histo TYPE SELLIST LIST stbkphst_histolst DOT1 stbkphst_p1 DOT2 stbkphst_p2 }
SCREEN {
  NAME stbkphst_win
  POSITION 8 8 67 25
  TITLE "Start a backup: messages"
  WINPROC stbkphst_win_proc
  SPEC_OBJ stbkphst_histo
}
ZONE { NAME adv_param_propname POSITION 10 3 20 }
ZONE { NAME adv_param_propval POSITION 40 3 20 }
MENU {
  NAME adv_param_menu
  ITEM { NAME adv_param_add_item LABEL "&Add" FUNCTION add_prop }
  ITEM { NAME adv_param_remove_item LABEL "&Remove" FUNCTION remove_from_list }
  ITEM { NAME adv_param_clean_item LABEL "&Clear" FUNCTION clean_list }
}
LIST {
  NAME adv_param_local_lst
  ITEM { PROPERTY MENU_ITEM ALFA "adv_param_add_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "adv_param_remove_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "adv_param_clean_item" }
}
BUTTON { NAME adv_param_add LABEL "&Add" POSITION 1 16 10 PARAM adv_param_add_item }
BUTTON { NAME adv_param_remove LABEL "&Remove" POSITION 12 16 10 PARAM adv_param_remove_item }
BUTTON { NAME adv_param_clean LABEL "&Clear" POSITION 23 16 10 PARAM adv_param_clean_item }
POINT { NAME adv_param_p1 POSITION 1 5 }
POINT { NAME adv_param_p2 POSITION 60 14 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME adv_param_sel1 TYPE SELLIST LIST adv_param_sel1_lst DOT1 adv_param_p1 DOT2 adv_param_p2 }
SCREEN {
  NAME adv_param_win
  POSITION 10 10 71 28
  TITLE "Advanced parameters"
  WINPROC adv_param_win_proc
  TOOLBAR adv_param_local_lst
  TEXT 0 1 3 "Name"
  TEXT 0 31 3 "Value"
  ZONE adv_param_propname
  ZONE adv_param_propval
  BUTTON adv_param_add
  BUTTON adv_param_remove
  BUTTON adv_param_clean
  SPEC_OBJ adv_param_sel1
}

# ---- drives: the list, the drive window and their history ----
LIST {
  NAME drvmain_sel1_lst
}
LIST {
  NAME drvmain_drvtype_lst
}
LIST {
  NAME drvmainhst_histolst
}
MENU {
  NAME drvmain_menu
  ITEM { NAME drvmain_item1 LABEL "&New drive" FUNCTION userfunc PARAM "drive_create" }
  ITEM { NAME drvmain_item2 LABEL "&Remove drive" FUNCTION userfunc PARAM "drive_delete" }
  ITEM { NAME drvmain_item3 LABEL "Read &label" FUNCTION userfunc PARAM "drive_read" }
  ITEM { NAME drvmain_item4 LABEL "&Examine" FUNCTION userfunc PARAM "drive_examine" }
  ITEM { NAME drvmain_item5 LABEL "&Journal" FUNCTION userfunc PARAM "drive_history" }
  ITEM { NAME drvmain_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen drvmainhst_win" }
}
LIST {
  NAME drvmain_selmenu_lst
  ITEM { PROPERTY NAME ALFA "Examine" PROPERTY GUI_MENUITEM ALFA "drvmain_item4" }
  ITEM { PROPERTY NAME ALFA "Read label" PROPERTY GUI_MENUITEM ALFA "drvmain_item3" }
  ITEM { PROPERTY NAME ALFA "Journal" PROPERTY GUI_MENUITEM ALFA "drvmain_item5" }
}
BUTTON {
  NAME drvmain_create
  LABEL "&New"
  POSITION 2 21 10
  PARAM drvmain_item1
}
BUTTON {
  NAME drvmain_delete
  LABEL "&Remove"
  POSITION 14 21 10
  PARAM drvmain_item2
}
BUTTON {
  NAME drvmain_histo
  LABEL "Status: "
  POSITION 2 23 56
  PARAM drvmain_hist_item
}
POINT { NAME drvmain_p1 POSITION 2 3 }
POINT { NAME drvmain_p2 POSITION 40 19 }
POINT { NAME drvmain_p3 POSITION 42 3 }
POINT { NAME drvmain_p4 POSITION 58 9 }
NB_SPECIAL_OBJECTS 2
SPEC_OBJ {
  NAME drvmain_sel1
  TYPE SELLIST
  LIST drvmain_sel1_lst
  DOT1 drvmain_p1
  DOT2 drvmain_p2
}
SPEC_OBJ {
  NAME drvmain_selmenu
  TYPE SELLIST
  LIST drvmain_selmenu_lst
  DOT1 drvmain_p3
  DOT2 drvmain_p4
}
SCREEN {
  NAME drvmain_win
  POSITION 4 3 63 28
  TITLE "Drives"
  WINPROC drvmain_win_proc
  SPEC_OBJ drvmain_sel1
  SPEC_OBJ drvmain_selmenu
  BUTTON drvmain_create
  BUTTON drvmain_delete
  BUTTON drvmain_histo
}
ZONE { NAME drvexamine_name POSITION 40 3 30 }
ZONE {
  NAME drvexamine_drvtype
  TYPE XZINLIST
  POSITION 40 5 30
  PARAM "drvmain_drvtype_lst:NAME"
}
ZONE { NAME drvexamine_owner POSITION 40 7 30 }
ZONE { NAME drvexamine_node POSITION 40 9 30 }
ZONE { NAME drvexamine_rewind POSITION 40 11 30 }
ZONE { NAME drvexamine_comment POSITION 40 13 30 }
ZONE { NAME drvexamine_usage POSITION 40 15 30 }
ZONE { NAME drvexamine_loads POSITION 40 17 30 }
ZONE { NAME drvexamine_content POSITION 40 19 30 }
ZONE { NAME drvexamine_location POSITION 40 21 30 }
ZONE { NAME drvexamine_slot POSITION 40 23 30 }
ZONE { NAME drvexamine_rewind_lab TYPE LABEL DEFAULT "Rewind device" POSITION 26 11 13 }
ZONE { NAME drvexamine_usage_lab TYPE LABEL DEFAULT "Time of use" POSITION 26 15 13 }
ZONE { NAME drvexamine_loads_lab TYPE LABEL DEFAULT "Loads" POSITION 26 17 13 }
ZONE { NAME drvexamine_content_lab TYPE LABEL DEFAULT "Content" POSITION 26 19 13 }
ZONE { NAME drvexamine_location_lab TYPE LABEL DEFAULT "Library" POSITION 26 21 13 }
ZONE { NAME drvexamine_slot_lab TYPE LABEL DEFAULT "Bay" POSITION 26 23 13 }
BUTTON { NAME drvexamine_auth_read TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Read" POSITION 26 25 8 }
BUTTON { NAME drvexamine_auth_write TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Write" POSITION 36 25 8 }
BUTTON { NAME drvexamine_auth_clean TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Clean" POSITION 46 25 8 }
BUTTON { NAME drvexamine_auth_delete TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Delete" POSITION 56 25 8 }
MENU {
  NAME drvexamine_menu
  ITEM { NAME drvexamine_item1 LABEL "Re&fresh" FUNCTION userfunc PARAM "refresh" }
  ITEM { NAME drvexamine_item2 LABEL "&Remove drive" FUNCTION userfunc PARAM "drive_delete" }
  ITEM { NAME drvexamine_item3 LABEL "&New drive" FUNCTION userfunc PARAM "drive_create" }
}
BUTTON { NAME drvexamine_refresh LABEL "Re&fresh" POSITION 2 27 10 PARAM drvexamine_item1 }
BUTTON { NAME drvexamine_delete LABEL "&Remove" POSITION 14 27 10 PARAM drvexamine_item2 }
BUTTON { NAME drvexamine_create LABEL "&New" POSITION 26 27 10 PARAM drvexamine_item3 }
BUTTON { NAME drvexamine_histo LABEL "Status: " POSITION 2 29 68 PARAM drvmain_hist_item }
POINT { NAME drvexamine_p1 POSITION 2 3 }
POINT { NAME drvexamine_p2 POSITION 24 25 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ {
  NAME drvexamine_sel1
  TYPE SELLIST
  LIST drvmain_sel1_lst
  DOT1 drvexamine_p1
  DOT2 drvexamine_p2
}
SCREEN {
  NAME drvexamine_win
  POSITION 6 12 77 43
  TITLE "Drive"
  WINPROC drvexamine_win_proc
  SPEC_OBJ drvexamine_sel1
  TEXT 0 26 3 "Name"
  TEXT 0 26 5 "Type"
  TEXT 0 26 7 "Owner"
  TEXT 0 26 9 "Host"
  TEXT 0 26 13 "Comment"
  ZONE drvexamine_name
  ZONE drvexamine_drvtype
  ZONE drvexamine_owner
  ZONE drvexamine_node
  ZONE drvexamine_rewind
  ZONE drvexamine_comment
  ZONE drvexamine_usage
  ZONE drvexamine_loads
  ZONE drvexamine_content
  ZONE drvexamine_location
  ZONE drvexamine_slot
  ZONE drvexamine_rewind_lab
  ZONE drvexamine_usage_lab
  ZONE drvexamine_loads_lab
  ZONE drvexamine_content_lab
  ZONE drvexamine_location_lab
  ZONE drvexamine_slot_lab
  BUTTON drvexamine_auth_read
  BUTTON drvexamine_auth_write
  BUTTON drvexamine_auth_clean
  BUTTON drvexamine_auth_delete
  BUTTON drvexamine_refresh
  BUTTON drvexamine_delete
  BUTTON drvexamine_create
  BUTTON drvexamine_histo
}
POINT { NAME drvmainhst_p1 POSITION 1 3 }
POINT { NAME drvmainhst_p2 POSITION 58 16 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ {
  NAME drvmainhst_histo
  TYPE SELLIST
  LIST drvmainhst_histolst
  DOT1 drvmainhst_p1
  DOT2 drvmainhst_p2
}
SCREEN {
  NAME drvmainhst_win
  POSITION 8 8 67 25
  TITLE "Drives: messages"
  WINPROC drvmainhst_win_proc
  SPEC_OBJ drvmainhst_histo
}

# ---- tape libraries: the list with its lamp, options, slots, transfers, drive bays ----
LIST {
  NAME lib_lst
}
LIST {
  NAME libshow_libtype_lst
}
LIST {
  NAME libshow_nbslots_lst
}
LIST {
  NAME libshow_nbdrives_lst
}
LIST {
  NAME libmainhst_histolst
}
LIST {
  NAME libmain_sel2_lst
  ITEM { PROPERTY NAME ALFA "Slots" PROPERTY GUI_MENUITEM ALFA "libmain_item4" }
  ITEM { PROPERTY NAME ALFA "Transfers" PROPERTY GUI_MENUITEM ALFA "libmain_item5" }
  ITEM { PROPERTY NAME ALFA "Drive bays" PROPERTY GUI_MENUITEM ALFA "libmain_item6" }
  ITEM { PROPERTY NAME ALFA "Inventory" PROPERTY GUI_MENUITEM ALFA "libmain_item7" }
}
MENU {
  NAME libmain_menu
  ITEM { NAME libmain_item1 LABEL "Re&fresh" FUNCTION userfunc PARAM "refresh" }
  ITEM { NAME libmain_item2 LABEL "&New library" FUNCTION userfunc PARAM "library_create" }
  ITEM { NAME libmain_item3 LABEL "&Remove library" FUNCTION userfunc PARAM "library_delete" }
  ITEM { NAME libmain_item4 LABEL "&Slots" FUNCTION userfunc PARAM "open_screen libsltopt_win" }
  ITEM { NAME libmain_item5 LABEL "&Transfers" FUNCTION userfunc PARAM "open_screen libsltio_win" }
  ITEM { NAME libmain_item6 LABEL "&Drive bays" FUNCTION userfunc PARAM "open_screen libdrvopt_win" }
  ITEM { NAME libmain_item7 LABEL "&Inventory" FUNCTION userfunc PARAM "open_screen libsltlst_win" }
  ITEM { NAME libmain_item8 LABEL "Bay &list" FUNCTION userfunc PARAM "open_screen libdrvlst_win" }
  ITEM { NAME libmain_startstop_item LABEL "Start or sto&p" FUNCTION userfunc PARAM "library_startstop" }
  ITEM { NAME libmain_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen libmainhst_win" }
}
BUTTON { NAME libmain_create LABEL "&New" POSITION 2 21 10 PARAM libmain_item2 }
BUTTON { NAME libmain_delete LABEL "&Remove" POSITION 14 21 10 PARAM libmain_item3 }
BUTTON {
  NAME libmain_status
  LABEL "Lamp"
  TIP "Library state"
  POSITION 26 21 10
  IMAGE led-off.rgb led-off.rgb 16 16 1 led-off.rgb
  PARAM libmain_startstop_item
}
BUTTON { NAME libmain_histo LABEL "Status: " POSITION 2 23 56 PARAM libmain_hist_item }
POINT { NAME libmain_p1 POSITION 2 3 }
POINT { NAME libmain_p2 POSITION 40 19 }
POINT { NAME libmain_p3 POSITION 42 3 }
POINT { NAME libmain_p4 POSITION 58 11 }
NB_SPECIAL_OBJECTS 2
SPEC_OBJ { NAME libmain_sel1 TYPE SELLIST LIST lib_lst DOT1 libmain_p1 DOT2 libmain_p2 }
SPEC_OBJ { NAME libmain_sel2 TYPE SELLIST LIST libmain_sel2_lst DOT1 libmain_p3 DOT2 libmain_p4 }
SCREEN {
  NAME libmain_win
  POSITION 4 12 77 37
  TITLE "Tape libraries"
  WINPROC libmain_win_proc
  SPEC_OBJ libmain_sel1
  SPEC_OBJ libmain_sel2
  BUTTON libmain_create
  BUTTON libmain_delete
  BUTTON libmain_status
  BUTTON libmain_histo
}
POINT { NAME libmainhst_p1 POSITION 1 3 }
POINT { NAME libmainhst_p2 POSITION 58 16 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME libmainhst_histo TYPE SELLIST LIST libmainhst_histolst DOT1 libmainhst_p1 DOT2 libmainhst_p2 }
SCREEN {
  NAME libmainhst_win
  POSITION 8 8 67 25
  TITLE "Tape libraries: messages"
  WINPROC libmainhst_win_proc
  SPEC_OBJ libmainhst_histo
}
ZONE { NAME libshow_name POSITION 40 3 30 }
ZONE { NAME libshow_owner POSITION 40 5 30 }
ZONE { NAME libshow_libtype TYPE XZINLIST POSITION 40 7 30 PARAM "libshow_libtype_lst:NAME" }
ZONE { NAME libshow_ctrldev POSITION 40 9 30 }
ZONE { NAME libshow_node POSITION 40 11 30 }
ZONE { NAME libshow_comment POSITION 40 13 30 }
ZONE { NAME libshow_nb_slots TYPE XZINLIST POSITION 40 15 10 PARAM "libshow_nbslots_lst:NUM" }
ZONE { NAME libshow_nb_drv TYPE XZINLIST POSITION 40 17 10 PARAM "libshow_nbdrives_lst:NUM" }
ZONE { NAME libshow_ctrldev_lab TYPE LABEL DEFAULT "Control device" POSITION 26 9 13 }
ZONE { NAME libshow_nb_slots_lab TYPE LABEL DEFAULT "Slots" POSITION 26 15 13 }
ZONE { NAME libshow_nb_drv_lab TYPE LABEL DEFAULT "Drives" POSITION 26 17 13 }
MENU {
  NAME libshow_menu
  ITEM { NAME libshow_item1 LABEL "Re&fresh" FUNCTION userfunc PARAM "refresh" }
  ITEM { NAME libshow_item2 LABEL "&New library" FUNCTION userfunc PARAM "library_create" }
  ITEM { NAME libshow_item3 LABEL "&Remove library" FUNCTION userfunc PARAM "library_delete" }
}
BUTTON { NAME libshow_refresh LABEL "Re&fresh" POSITION 2 21 10 PARAM libshow_item1 }
BUTTON { NAME libshow_create LABEL "&New" POSITION 14 21 10 PARAM libshow_item2 }
BUTTON { NAME libshow_delete LABEL "&Remove" POSITION 26 21 10 PARAM libshow_item3 }
POINT { NAME libshow_p1 POSITION 2 3 }
POINT { NAME libshow_p2 POSITION 24 19 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME libshow_sel1 TYPE SELLIST LIST lib_lst DOT1 libshow_p1 DOT2 libshow_p2 }
SCREEN {
  NAME libshow_win
  POSITION 1 1 72 24
  TITLE "Library options"
  WINPROC libshow_win_proc
  SPEC_OBJ libshow_sel1
  TEXT 0 26 3 "Name"
  TEXT 0 26 5 "Owner"
  TEXT 0 26 7 "Type"
  TEXT 0 26 11 "Host"
  TEXT 0 26 13 "Comment"
  ZONE libshow_name
  ZONE libshow_owner
  ZONE libshow_libtype
  ZONE libshow_ctrldev
  ZONE libshow_node
  ZONE libshow_comment
  ZONE libshow_nb_slots
  ZONE libshow_nb_drv
  ZONE libshow_ctrldev_lab
  ZONE libshow_nb_slots_lab
  ZONE libshow_nb_drv_lab
  BUTTON libshow_refresh
  BUTTON libshow_create
  BUTTON libshow_delete
}
LIST {
  NAME libsltopt_slt_lst
  PROPERTY FORMAT_RULE ALFA "..............T..................................T................................................."
  PROPERTY MODE ALFA "3"
}
LIST {
  NAME libsltopt_tp_lst
  PROPERTY MODE ALFA "3"
}
LIST {
  NAME libsltopt_status_lst
  ITEM { PROPERTY NAME ALFA "STANDARD" PROPERTY UNAME ALFA "Standard" }
  ITEM { PROPERTY NAME ALFA "RESERVED" PROPERTY UNAME ALFA "Reserved" }
  ITEM { PROPERTY NAME ALFA "CLEANING" PROPERTY UNAME ALFA "Cleaning" }
}
LIST {
  NAME libsltopthst_histolst
}
LIST {
  NAME libsltopt_pbar_lst
}
MENU {
  NAME libsltopt_menu
  ITEM { NAME libsltopt_item6 LABEL "&Set tapes" FUNCTION userfunc PARAM "libsltopt_set_tape" }
  ITEM { NAME libsltopt_item7 LABEL "&Unset tapes" FUNCTION userfunc PARAM "libsltopt_unset_tape" }
  ITEM { NAME libsltopt_item8 LABEL "&Write labels" FUNCTION userfunc PARAM "libsltopt_write_label" }
  ITEM { NAME libsltopt_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen libsltopthst_win" }
}
ZONE { NAME libsltopt_spinstatus TYPE SPIN POSITION 2 16 14 PARAM "libsltopt_status_lst:NAME" }
BUTTON { NAME libsltopt_select TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Select &all" POSITION 18 16 14 }
BUTTON { NAME libsltopt_avtape TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "A&vailable" FAMILY libsltopt_tapes POSITION 2 18 14 }
BUTTON { NAME libsltopt_alltape TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "All &tapes" FAMILY libsltopt_tapes POSITION 18 18 14 }
BUTTON { NAME libsltopt_bset LABEL "&Set" POSITION 2 20 8 PARAM libsltopt_item6 }
BUTTON { NAME libsltopt_bunset LABEL "&Unset" POSITION 12 20 8 PARAM libsltopt_item7 }
BUTTON { NAME libsltopt_write_label LABEL "&Write labels" POSITION 22 20 14 PARAM libsltopt_item8 }
BUTTON { NAME libsltopt_histo LABEL "Status: " POSITION 2 24 42 PARAM libsltopt_hist_item }
POINT { NAME libsltopt_p1 POSITION 2 3 }
POINT { NAME libsltopt_p2 POSITION 26 14 }
POINT { NAME libsltopt_p3 POSITION 28 3 }
POINT { NAME libsltopt_p4 POSITION 44 14 }
POINT { NAME libsltopt_p5 POSITION 2 22 }
POINT { NAME libsltopt_p6 POSITION 44 23 }
NB_SPECIAL_OBJECTS 3
SPEC_OBJ { NAME libsltopt_sltsel TYPE SELLIST LIST libsltopt_slt_lst DOT1 libsltopt_p1 DOT2 libsltopt_p2 }
SPEC_OBJ { NAME libsltopt_tpsel TYPE SELLIST LIST libsltopt_tp_lst DOT1 libsltopt_p3 DOT2 libsltopt_p4 }
SPEC_OBJ { NAME libsltopt_pbar TYPE PROGRESSBAR LIST libsltopt_pbar_lst DOT1 libsltopt_p5 DOT2 libsltopt_p6 }
SCREEN {
  NAME libsltopt_win
  POSITION 1 1 46 27
  TITLE "Slots"
  WINPROC libsltopt_win_proc
  SPEC_OBJ libsltopt_sltsel
  SPEC_OBJ libsltopt_tpsel
  SPEC_OBJ libsltopt_pbar
  ZONE libsltopt_spinstatus
  BUTTON libsltopt_select
  BUTTON libsltopt_avtape
  BUTTON libsltopt_alltape
  BUTTON libsltopt_bset
  BUTTON libsltopt_bunset
  BUTTON libsltopt_write_label
  BUTTON libsltopt_histo
}
POINT { NAME libsltopthst_p1 POSITION 1 3 }
POINT { NAME libsltopthst_p2 POSITION 58 16 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME libsltopthst_histo TYPE SELLIST LIST libsltopthst_histolst DOT1 libsltopthst_p1 DOT2 libsltopthst_p2 }
SCREEN {
  NAME libsltopthst_win
  POSITION 8 8 67 25
  TITLE "Slots: messages"
  WINPROC libsltopthst_win_proc
  SPEC_OBJ libsltopthst_histo
}
LIST {
  NAME libsltlst_slt_lst
  PROPERTY FORMAT_RULE ALFA "...........T.............................T.............................T..........................."
}
BUTTON { NAME libsltlst_standard TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Hide &standard" POSITION 2 21 18 }
BUTTON { NAME libsltlst_reserved TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Hide &reserved" POSITION 22 21 18 }
BUTTON { NAME libsltlst_cleaning TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Hide &cleaning" POSITION 42 21 18 }
BUTTON { NAME libsltlst_notape TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Hide &empty" POSITION 62 21 14 }
POINT { NAME libsltlst_p1 POSITION 2 3 }
POINT { NAME libsltlst_p2 POSITION 24 19 }
POINT { NAME libsltlst_p3 POSITION 26 3 }
POINT { NAME libsltlst_p4 POSITION 76 19 }
NB_SPECIAL_OBJECTS 2
SPEC_OBJ { NAME libsltlst_sel1 TYPE SELLIST LIST lib_lst DOT1 libsltlst_p1 DOT2 libsltlst_p2 }
SPEC_OBJ { NAME libsltlst_sel2 TYPE SELLIST LIST libsltlst_slt_lst DOT1 libsltlst_p3 DOT2 libsltlst_p4 }
SCREEN {
  NAME libsltlst_win
  POSITION 2 12 79 35
  TITLE "Inventory"
  WINPROC libsltlst_win_proc
  SPEC_OBJ libsltlst_sel1
  SPEC_OBJ libsltlst_sel2
  BUTTON libsltlst_standard
  BUTTON libsltlst_reserved
  BUTTON libsltlst_cleaning
  BUTTON libsltlst_notape
}
LIST {
  NAME libsltio_slt_lst
  PROPERTY FORMAT_RULE ALFA "..............T............................................T......................................."
}
LIST {
  NAME libsltio_io_lst
  PROPERTY FORMAT_RULE ALFA "..............T............................................T......................................."
}
LIST {
  NAME libsltio_drv_lst
  PROPERTY FORMAT_RULE ALFA ".......................................T..................................T........................"
}
LIST {
  NAME libsltiohst_histolst
}
MENU {
  NAME libsltio_menu
  ITEM { NAME libsltio_item1 LABEL "&Export" FUNCTION userfunc PARAM "libsltio_export" }
  ITEM { NAME libsltio_item2 LABEL "&Import" FUNCTION userfunc PARAM "libsltio_import" }
  ITEM { NAME libsltio_item3 LABEL "&Load" FUNCTION userfunc PARAM "libsltio_load" }
  ITEM { NAME libsltio_item4 LABEL "&Unload" FUNCTION userfunc PARAM "libsltio_unload" }
  ITEM { NAME libsltio_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen libsltiohst_win" }
}
BUTTON { NAME libsltio_bexport LABEL "&Export" POSITION 2 20 10 PARAM libsltio_item1 }
BUTTON { NAME libsltio_bimport LABEL "&Import" POSITION 14 20 10 PARAM libsltio_item2 }
BUTTON { NAME libsltio_bload LABEL "&Load" POSITION 26 20 10 PARAM libsltio_item3 }
BUTTON { NAME libsltio_bunload LABEL "&Unload" POSITION 38 20 10 PARAM libsltio_item4 }
BUTTON { NAME libsltio_histo LABEL "Status: " POSITION 2 22 76 PARAM libsltio_hist_item }
POINT { NAME libsltio_p1 POSITION 2 3 }
POINT { NAME libsltio_p2 POSITION 30 18 }
POINT { NAME libsltio_p3 POSITION 32 3 }
POINT { NAME libsltio_p4 POSITION 52 18 }
POINT { NAME libsltio_p5 POSITION 54 3 }
POINT { NAME libsltio_p6 POSITION 78 18 }
NB_SPECIAL_OBJECTS 3
SPEC_OBJ { NAME libsltio_sltsel TYPE SELLIST LIST libsltio_slt_lst DOT1 libsltio_p1 DOT2 libsltio_p2 }
SPEC_OBJ { NAME libsltio_iosel TYPE SELLIST LIST libsltio_io_lst DOT1 libsltio_p3 DOT2 libsltio_p4 }
SPEC_OBJ { NAME libsltio_drvsel TYPE SELLIST LIST libsltio_drv_lst DOT1 libsltio_p5 DOT2 libsltio_p6 }
SCREEN {
  NAME libsltio_win
  POSITION 1 12 80 36
  TITLE "Transfers"
  WINPROC libsltio_win_proc
  SPEC_OBJ libsltio_sltsel
  SPEC_OBJ libsltio_iosel
  SPEC_OBJ libsltio_drvsel
  BUTTON libsltio_bexport
  BUTTON libsltio_bimport
  BUTTON libsltio_bload
  BUTTON libsltio_bunload
  BUTTON libsltio_histo
}
POINT { NAME libsltiohst_p1 POSITION 1 3 }
POINT { NAME libsltiohst_p2 POSITION 58 16 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME libsltiohst_histo TYPE SELLIST LIST libsltiohst_histolst DOT1 libsltiohst_p1 DOT2 libsltiohst_p2 }
SCREEN {
  NAME libsltiohst_win
  POSITION 8 8 67 25
  TITLE "Transfers: messages"
  WINPROC libsltiohst_win_proc
  SPEC_OBJ libsltiohst_histo
}
LIST {
  NAME libdrvopt_sel1_lst
}
LIST {
  NAME libdrvopt_comp_lst
}
LIST {
  NAME libdrvopthst_histolst
}
MENU {
  NAME libdrvopt_menu
  ITEM { NAME libdrvopt_item1 LABEL "&Attach" FUNCTION userfunc PARAM "libdrvopt_attach" }
  ITEM { NAME libdrvopt_item2 LABEL "&Detach" FUNCTION userfunc PARAM "libdrvopt_detach" }
  ITEM { NAME libdrvopt_item3 LABEL "&Clean" FUNCTION userfunc PARAM "libdrvopt_clean" }
  ITEM { NAME libdrvopt_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen libdrvopthst_win" }
}
BUTTON { NAME libdrvopt_bitem1 LABEL "&Attach" POSITION 2 20 10 PARAM libdrvopt_item1 }
BUTTON { NAME libdrvopt_bitem2 LABEL "&Detach" POSITION 14 20 10 PARAM libdrvopt_item2 }
BUTTON { NAME libdrvopt_clean LABEL "&Clean" POSITION 26 20 10 PARAM libdrvopt_item3 }
BUTTON { NAME libdrvopt_histo LABEL "Status: " POSITION 2 22 70 PARAM libdrvopt_hist_item }
POINT { NAME libdrvopt_p1 POSITION 2 3 }
POINT { NAME libdrvopt_p2 POSITION 44 18 }
POINT { NAME libdrvopt_p3 POSITION 46 3 }
POINT { NAME libdrvopt_p4 POSITION 72 18 }
NB_SPECIAL_OBJECTS 2
SPEC_OBJ { NAME libdrvopt_sel1 TYPE SELLIST LIST libdrvopt_sel1_lst DOT1 libdrvopt_p1 DOT2 libdrvopt_p2 }
SPEC_OBJ { NAME libdrvopt_sel2 TYPE SELLIST LIST libdrvopt_comp_lst DOT1 libdrvopt_p3 DOT2 libdrvopt_p4 }
SCREEN {
  NAME libdrvopt_win
  POSITION 3 12 76 36
  TITLE "Drive bays"
  WINPROC libdrvopt_win_proc
  SPEC_OBJ libdrvopt_sel1
  SPEC_OBJ libdrvopt_sel2
  BUTTON libdrvopt_bitem1
  BUTTON libdrvopt_bitem2
  BUTTON libdrvopt_clean
  BUTTON libdrvopt_histo
}
POINT { NAME libdrvopthst_p1 POSITION 1 3 }
POINT { NAME libdrvopthst_p2 POSITION 58 16 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME libdrvopthst_histo TYPE SELLIST LIST libdrvopthst_histolst DOT1 libdrvopthst_p1 DOT2 libdrvopthst_p2 }
SCREEN {
  NAME libdrvopthst_win
  POSITION 8 8 67 25
  TITLE "Drive bays: messages"
  WINPROC libdrvopthst_win_proc
  SPEC_OBJ libdrvopthst_histo
}
LIST {
  NAME libdrvlst_drv_lst
}
LIST {
  NAME libdrvlsthst_histolst
}
MENU {
  NAME libdrvlst_menu
  ITEM { NAME libdrvlst_item1 LABEL "&Refresh" FUNCTION userfunc PARAM "refresh" }
  ITEM { NAME libdrvlst_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen libdrvlsthst_win" }
}
BUTTON { NAME libdrvlst_refresh LABEL "Re&fresh" POSITION 2 20 10 PARAM libdrvlst_item1 }
BUTTON { NAME libdrvlst_create LABEL "&New" POSITION 14 20 10 }
BUTTON { NAME libdrvlst_delete LABEL "&Remove" POSITION 26 20 10 }
BUTTON { NAME libdrvlst_histo LABEL "Status: " POSITION 2 22 70 PARAM libdrvlst_hist_item }
POINT { NAME libdrvlst_p1 POSITION 2 3 }
POINT { NAME libdrvlst_p2 POSITION 24 18 }
POINT { NAME libdrvlst_p3 POSITION 26 3 }
POINT { NAME libdrvlst_p4 POSITION 72 18 }
NB_SPECIAL_OBJECTS 2
SPEC_OBJ { NAME libdrvlst_sel1 TYPE SELLIST LIST lib_lst DOT1 libdrvlst_p1 DOT2 libdrvlst_p2 }
SPEC_OBJ { NAME libdrvlst_sel2 TYPE SELLIST LIST libdrvlst_drv_lst DOT1 libdrvlst_p3 DOT2 libdrvlst_p4 }
SCREEN {
  NAME libdrvlst_win
  POSITION 3 12 76 36
  TITLE "Drive bay list"
  WINPROC libdrvlst_win_proc
  SPEC_OBJ libdrvlst_sel1
  SPEC_OBJ libdrvlst_sel2
  BUTTON libdrvlst_refresh
  BUTTON libdrvlst_create
  BUTTON libdrvlst_delete
  BUTTON libdrvlst_histo
}
POINT { NAME libdrvlsthst_p1 POSITION 1 3 }
POINT { NAME libdrvlsthst_p2 POSITION 58 16 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME libdrvlsthst_histo TYPE SELLIST LIST libdrvlsthst_histolst DOT1 libdrvlsthst_p1 DOT2 libdrvlsthst_p2 }
SCREEN {
  NAME libdrvlsthst_win
  POSITION 8 8 67 25
  TITLE "Drive bay list: messages"
  WINPROC libdrvlsthst_win_proc
  SPEC_OBJ libdrvlsthst_histo
}

# ---- device auto-detection ----
LIST {
  NAME oto_sel1_lst
  PROPERTY FORMAT_RULE ALFA "..................................T..............T.............................T..................."
}
LIST {
  NAME oto_sel2_lst
  PROPERTY FORMAT_RULE ALFA "........................T...................T..............T...................T..................."
}
LIST {
  NAME oto2_sel1_lst
}
LIST {
  NAME otohst_histolst
}
MENU {
  NAME oto_menu
  ITEM { NAME oto_item1 LABEL "&Detect" FUNCTION userfunc PARAM "oto_detect" }
  ITEM { NAME oto_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen otohst_win" }
}
BUTTON { NAME oto_bdetect LABEL "&Detect" POSITION 2 21 10 PARAM oto_item1 }
BUTTON { NAME oto_histo LABEL "Status: " POSITION 2 23 74 PARAM oto_hist_item }
POINT { NAME oto_p1 POSITION 2 3 }
POINT { NAME oto_p2 POSITION 76 10 }
POINT { NAME oto_p3 POSITION 2 12 }
POINT { NAME oto_p4 POSITION 76 19 }
NB_SPECIAL_OBJECTS 2
SPEC_OBJ { NAME oto_sel1 TYPE SELLIST LIST oto_sel1_lst DOT1 oto_p1 DOT2 oto_p2 }
SPEC_OBJ { NAME oto_sel2 TYPE SELLIST LIST oto_sel2_lst DOT1 oto_p3 DOT2 oto_p4 }
SCREEN {
  NAME oto_win
  POSITION 2 12 79 37
  TITLE "Device detection"
  WINPROC oto_win_proc
  SPEC_OBJ oto_sel1
  SPEC_OBJ oto_sel2
  BUTTON oto_bdetect
  BUTTON oto_histo
}
ZONE { NAME oto2_zdevice POSITION 16 3 30 }
ZONE { NAME oto2_zvendor POSITION 16 5 30 }
ZONE { NAME oto2_zmodel POSITION 16 7 30 }
ZONE { NAME oto2_zcomment POSITION 16 9 30 }
ZONE { NAME oto2_lab2 TYPE LABEL DEFAULT "Model to use" POSITION 2 11 13 }
ZONE { NAME oto2_z2 POSITION 16 11 30 }
ZONE { NAME oto2_lab3 TYPE LABEL DEFAULT "Suggestions" POSITION 2 11 13 }
MENU {
  NAME oto2_menu
  ITEM { NAME oto2_okit1 LABEL "&Create" FUNCTION userfunc PARAM "ok" }
}
BUTTON { NAME oto2_create LABEL "&Create" POSITION 2 19 10 PARAM oto2_okit1 }
POINT { NAME oto2_p1 POSITION 16 13 }
POINT { NAME oto2_p2 POSITION 46 17 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME oto2_sel1 TYPE SELLIST LIST oto2_sel1_lst DOT1 oto2_p1 DOT2 oto2_p2 }
SCREEN {
  NAME oto2_win
  POSITION 6 5 53 26
  TITLE "Detected device"
  WINPROC oto2_win_proc
  SPEC_OBJ oto2_sel1
  TEXT 0 2 3 "Device"
  TEXT 0 2 5 "Vendor"
  TEXT 0 2 7 "Model"
  TEXT 0 2 9 "Comment"
  ZONE oto2_zdevice
  ZONE oto2_zvendor
  ZONE oto2_zmodel
  ZONE oto2_zcomment
  ZONE oto2_lab2
  ZONE oto2_z2
  ZONE oto2_lab3
  BUTTON oto2_create
}
POINT { NAME otohst_p1 POSITION 1 3 }
POINT { NAME otohst_p2 POSITION 58 16 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME otohst_histo TYPE SELLIST LIST otohst_histolst DOT1 otohst_p1 DOT2 otohst_p2 }
SCREEN {
  NAME otohst_win
  POSITION 8 8 67 25
  TITLE "Device detection: messages"
  WINPROC otohst_win_proc
  SPEC_OBJ otohst_histo
}

# ---- drive packs ----
LIST {
  NAME drvpkmain_sel1_lst
}
LIST {
  NAME drvpkmain_sel2_lst
  PROPERTY FORMAT_RULE ALFA ".....................................................................T............................."
  PROPERTY MAINPROP ALFA "FULLNAME"
}
LIST {
  NAME drvpkmain_priority_lst
}
LIST {
  NAME drvpkmain_nbdrives_lst
}
LIST {
  NAME drvpkmainhst_histolst
}
MENU {
  NAME drvpkmain_menu
  ITEM { NAME drvpkmain_item1 LABEL "Re&fresh" FUNCTION userfunc PARAM "refresh" }
  ITEM { NAME drvpkmain_item2 LABEL "&New drive pack" FUNCTION userfunc PARAM "drvpk_create" }
  ITEM { NAME drvpkmain_item3 LABEL "&Remove drive pack" FUNCTION userfunc PARAM "drvpk_remove" }
  ITEM { NAME drvpkmain_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen drvpkmainhst_win" }
}
ZONE { NAME drvpkmain_name POSITION 36 3 24 }
ZONE { NAME drvpkmain_user POSITION 36 5 24 }
ZONE { NAME drvpkmain_comment POSITION 36 7 24 }
ZONE {
  NAME drvpkmain_nbdrives
  TYPE XZINLIST
  POSITION 36 9 10
  PARAM "drvpkmain_nbdrives_lst:NUM:INUM"
}
ZONE {
  NAME drvpkmain_priority
  TYPE XZINLIST
  POSITION 36 21 10
  PARAM "drvpkmain_priority_lst:NUM"
}
BUTTON { NAME drvpkmain_refresh LABEL "Re&fresh" POSITION 2 23 10 PARAM drvpkmain_item1 }
BUTTON { NAME drvpkmain_create LABEL "&New" POSITION 14 23 10 PARAM drvpkmain_item2 }
BUTTON { NAME drvpkmain_delete LABEL "&Remove" POSITION 26 23 10 PARAM drvpkmain_item3 }
BUTTON { NAME drvpkmain_histo LABEL "Status: " POSITION 2 25 58 PARAM drvpkmain_hist_item }
POINT { NAME drvpkmain_p1 POSITION 2 3 }
POINT { NAME drvpkmain_p2 POSITION 22 21 }
POINT { NAME drvpkmain_p3 POSITION 24 11 }
POINT { NAME drvpkmain_p4 POSITION 60 19 }
NB_SPECIAL_OBJECTS 2
SPEC_OBJ {
  NAME drvpkmain_sel1
  TYPE SELLIST
  LIST drvpkmain_sel1_lst
  DOT1 drvpkmain_p1
  DOT2 drvpkmain_p2
}
SPEC_OBJ {
  NAME drvpkmain_sel2
  TYPE SELLIST
  LIST drvpkmain_sel2_lst
  DOT1 drvpkmain_p3
  DOT2 drvpkmain_p4
}
SCREEN {
  NAME drvpkmain_win
  POSITION 4 3 65 30
  TITLE "Drive packs"
  WINPROC drvpkmain_win_proc
  SPEC_OBJ drvpkmain_sel1
  SPEC_OBJ drvpkmain_sel2
  TEXT 0 24 3 "Name"
  TEXT 0 24 5 "Owner"
  TEXT 0 24 7 "Comment"
  TEXT 0 24 9 "Drives used"
  TEXT 0 24 21 "Priority"
  ZONE drvpkmain_name
  ZONE drvpkmain_user
  ZONE drvpkmain_comment
  ZONE drvpkmain_nbdrives
  ZONE drvpkmain_priority
  BUTTON drvpkmain_refresh
  BUTTON drvpkmain_create
  BUTTON drvpkmain_delete
  BUTTON drvpkmain_histo
}
POINT { NAME drvpkmainhst_p1 POSITION 1 3 }
POINT { NAME drvpkmainhst_p2 POSITION 58 16 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ {
  NAME drvpkmainhst_histo
  TYPE SELLIST
  LIST drvpkmainhst_histolst
  DOT1 drvpkmainhst_p1
  DOT2 drvpkmainhst_p2
}
SCREEN {
  NAME drvpkmainhst_win
  POSITION 8 8 67 25
  TITLE "Drive packs: messages"
  WINPROC drvpkmainhst_win_proc
  SPEC_OBJ drvpkmainhst_histo
}

# ---- tape types: a read-only view ----
LIST {
  NAME type_sel1_lst
}
ZONE { NAME type_z1 POSITION 40 3 24 }
ZONE { NAME type_z2 POSITION 40 5 24 }
ZONE { NAME type_z3 POSITION 40 7 24 }
ZONE { NAME type_z4 POSITION 40 9 24 }
ZONE { NAME type_z5 POSITION 40 11 24 }
ZONE { NAME type_z6 POSITION 40 13 24 }
POINT { NAME type_p1 POSITION 2 3 }
POINT { NAME type_p2 POSITION 24 15 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ {
  NAME type_sel1
  TYPE SELLIST
  LIST type_sel1_lst
  DOT1 type_p1
  DOT2 type_p2
}
SCREEN {
  NAME type_win
  POSITION 6 5 71 21
  TITLE "Tape types"
  WINPROC type_win_proc
  SPEC_OBJ type_sel1
  TEXT 0 26 3 "Name"
  TEXT 0 26 5 "Capacity"
  TEXT 0 26 7 "Segment size"
  TEXT 0 26 9 "Throughput"
  TEXT 0 26 11 "Maximum use"
  TEXT 0 26 13 "Comment"
  ZONE type_z1
  ZONE type_z2
  ZONE type_z3
  ZONE type_z4
  ZONE type_z5
  ZONE type_z6
}

# ---- pools: the list, creation, removal, statistics, the tapes of a pool ----
LIST {
  NAME plmain_sel1_lst
}
LIST {
  NAME plmainhst_histolst
}
LIST {
  NAME plview_sel2_lst
  PROPERTY FORMAT_RULE ALFA ".......................................T.............................T............................."
  PROPERTY MAINPROP ALFA "DISP_NAME"
}
MENU {
  NAME plmain_menu
  ITEM { NAME plmain_itemg3 LABEL "&New pool" FUNCTION userfunc PARAM "pool_create" }
  ITEM { NAME plmain_itemg4 LABEL "&Remove pool" FUNCTION userfunc PARAM "pool_delete" }
  ITEM { NAME plmain_item1 LABEL "&Manage tapes" FUNCTION userfunc PARAM "pool_manage_tapes" }
  ITEM { NAME plmain_item2 LABEL "&View tapes" FUNCTION userfunc PARAM "pool_view_tapes" }
  ITEM { NAME plmain_item4 LABEL "&Statistics" FUNCTION userfunc PARAM "pool_stat" }
  ITEM { NAME plmain_hist_item LABEL "&History" FUNCTION userfunc PARAM "pool_info" }
}
LIST {
  NAME plmain_selmenu_lst
  ITEM { PROPERTY NAME ALFA "Manage tapes" PROPERTY GUI_MENUITEM ALFA "plmain_item1" }
  ITEM { PROPERTY NAME ALFA "View tapes" PROPERTY GUI_MENUITEM ALFA "plmain_item2" }
  ITEM { PROPERTY NAME ALFA "Statistics" PROPERTY GUI_MENUITEM ALFA "plmain_item4" }
}
BUTTON { NAME plmain_create LABEL "&New" POSITION 2 21 10 PARAM plmain_itemg3 }
BUTTON { NAME plmain_delete LABEL "&Remove" POSITION 14 21 10 PARAM plmain_itemg4 }
BUTTON { NAME plmain_histo LABEL "Status: " POSITION 2 23 56 PARAM plmain_hist_item }
POINT { NAME plmain_p1 POSITION 2 3 }
POINT { NAME plmain_p2 POSITION 40 19 }
POINT { NAME plmain_p3 POSITION 42 3 }
POINT { NAME plmain_p4 POSITION 58 9 }
NB_SPECIAL_OBJECTS 2
SPEC_OBJ {
  NAME plmain_sel1
  TYPE SELLIST
  LIST plmain_sel1_lst
  DOT1 plmain_p1
  DOT2 plmain_p2
}
SPEC_OBJ {
  NAME plmain_selmenu
  TYPE SELLIST
  LIST plmain_selmenu_lst
  DOT1 plmain_p3
  DOT2 plmain_p4
}
SCREEN {
  NAME plmain_win
  POSITION 4 3 70 38
  TITLE "Pools"
  WINPROC plmain_win_proc
  SPEC_OBJ plmain_sel1
  SPEC_OBJ plmain_selmenu
  BUTTON plmain_create
  BUTTON plmain_delete
  BUTTON plmain_histo
}
ZONE { NAME plcreate_name POSITION 36 3 30 }
ZONE { NAME plcreate_owner POSITION 36 5 30 }
ZONE { NAME plcreate_comment POSITION 36 7 30 }
BUTTON { NAME plcreate_refresh LABEL "Re&fresh" POSITION 2 21 10 }
BUTTON { NAME plcreate_create LABEL "&New" POSITION 14 21 10 PARAM plmain_itemg3 }
BUTTON { NAME plcreate_delete LABEL "&Remove" POSITION 26 21 10 PARAM plmain_itemg4 }
POINT { NAME plcreate_p1 POSITION 2 3 }
POINT { NAME plcreate_p2 POSITION 22 19 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ {
  NAME plcreate_sel1
  TYPE SELLIST
  LIST plmain_sel1_lst
  DOT1 plcreate_p1
  DOT2 plcreate_p2
}
SCREEN {
  NAME plcreate_win
  POSITION 6 12 74 35
  TITLE "New pool"
  WINPROC plcreate_win_proc
  SPEC_OBJ plcreate_sel1
  TEXT 0 24 3 "Name"
  TEXT 0 24 5 "Owner"
  TEXT 0 24 7 "Comment"
  ZONE plcreate_name
  ZONE plcreate_owner
  ZONE plcreate_comment
  BUTTON plcreate_refresh
  BUTTON plcreate_create
  BUTTON plcreate_delete
}
BUTTON { NAME pldelete_refresh LABEL "Re&fresh" POSITION 2 21 10 }
BUTTON { NAME pldelete_create LABEL "&New" POSITION 14 21 10 PARAM plmain_itemg3 }
BUTTON { NAME pldelete_delete LABEL "&Remove" POSITION 26 21 10 PARAM plmain_itemg4 }
BUTTON { NAME pldelete_cancel LABEL "&Cancel" POSITION 38 21 10 }
POINT { NAME pldelete_p1 POSITION 2 3 }
POINT { NAME pldelete_p2 POSITION 48 19 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ {
  NAME pldelete_sel1
  TYPE SELLIST
  LIST plmain_sel1_lst
  DOT1 pldelete_p1
  DOT2 pldelete_p2
}
SCREEN {
  NAME pldelete_win
  POSITION 6 4 56 27
  TITLE "Remove pool"
  WINPROC pldelete_win_proc
  SPEC_OBJ pldelete_sel1
  BUTTON pldelete_refresh
  BUTTON pldelete_create
  BUTTON pldelete_delete
  BUTTON pldelete_cancel
}
ZONE { NAME plstat_bt_total POSITION 48 5 12 }
ZONE { NAME plstat_bt_free POSITION 48 7 12 }
ZONE { NAME plstat_bt_inuse POSITION 48 9 12 }
ZONE { NAME plstat_bt_full POSITION 48 11 12 }
ZONE { NAME plstat_bt_wornout POSITION 48 13 12 }
ZONE { NAME plstat_ms_total POSITION 48 17 12 }
ZONE { NAME plstat_ms_available POSITION 48 19 12 }
ZONE { NAME plstat_ms_used POSITION 48 21 12 }
BUTTON { NAME plstat_create LABEL "&New" POSITION 2 29 10 PARAM plmain_itemg3 }
BUTTON { NAME plstat_delete LABEL "&Remove" POSITION 14 29 10 PARAM plmain_itemg4 }
BUTTON { NAME plstat_histo LABEL "Status: " POSITION 2 31 60 PARAM plmain_hist_item }
POINT { NAME plstat_p1 POSITION 2 3 }
POINT { NAME plstat_p2 POSITION 22 27 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ {
  NAME plstat_sel1
  TYPE SELLIST
  LIST plmain_sel1_lst
  DOT1 plstat_p1
  DOT2 plstat_p2
}
SCREEN {
  NAME plstat_win
  POSITION 1 1 65 34
  TITLE "Pool statistics"
  WINPROC plstat_win_proc
  SPEC_OBJ plstat_sel1
  TEXT 0 24 3 "Backup tapes"
  TEXT 0 26 5 "Total"
  TEXT 0 26 7 "Free"
  TEXT 0 26 9 "In use"
  TEXT 0 26 11 "Full"
  TEXT 0 26 13 "Worn out"
  TEXT 0 24 15 "Space"
  TEXT 0 26 17 "Total"
  TEXT 0 26 19 "Available"
  TEXT 0 26 21 "Used"
  ZONE plstat_bt_total
  ZONE plstat_bt_free
  ZONE plstat_bt_inuse
  ZONE plstat_bt_full
  ZONE plstat_bt_wornout
  ZONE plstat_ms_total
  ZONE plstat_ms_available
  ZONE plstat_ms_used
  BUTTON plstat_create
  BUTTON plstat_delete
  BUTTON plstat_histo
}
BUTTON { NAME plview_create LABEL "&New" POSITION 2 21 10 PARAM plmain_itemg3 }
BUTTON { NAME plview_delete LABEL "&Remove" POSITION 14 21 10 PARAM plmain_itemg4 }
BUTTON { NAME plview_histo LABEL "Status: " POSITION 2 23 66 PARAM plmain_hist_item }
POINT { NAME plview_p1 POSITION 2 3 }
POINT { NAME plview_p2 POSITION 22 19 }
POINT { NAME plview_p3 POSITION 24 3 }
POINT { NAME plview_p4 POSITION 68 19 }
NB_SPECIAL_OBJECTS 2
SPEC_OBJ {
  NAME plview_sel1
  TYPE SELLIST
  LIST plmain_sel1_lst
  DOT1 plview_p1
  DOT2 plview_p2
}
SPEC_OBJ {
  NAME plview_sel2
  TYPE SELLIST
  LIST plview_sel2_lst
  DOT1 plview_p3
  DOT2 plview_p4
}
SCREEN {
  NAME plview_win
  POSITION 5 12 75 37
  TITLE "Tapes of a pool"
  WINPROC plview_win_proc
  SPEC_OBJ plview_sel1
  SPEC_OBJ plview_sel2
  BUTTON plview_create
  BUTTON plview_delete
  BUTTON plview_histo
}
POINT { NAME plmainhst_p1 POSITION 1 3 }
POINT { NAME plmainhst_p2 POSITION 58 16 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ {
  NAME plmainhst_histo
  TYPE SELLIST
  LIST plmainhst_histolst
  DOT1 plmainhst_p1
  DOT2 plmainhst_p2
}
SCREEN {
  NAME plmainhst_win
  POSITION 8 8 68 26
  TITLE "Pools: messages"
  WINPROC plmainhst_win_proc
  SPEC_OBJ plmainhst_histo
}

# ---- tapes: the list and its actions, creation, modification, label, details ----
LIST {
  NAME tpmain_sel1_lst
  PROPERTY MODE ALFA "2"
  PROPERTY KEEP_SELECT ALFA "1"
}
LIST {
  NAME tpmainhst_histolst
}
LIST {
  NAME tpwlabelhst_histolst
}
LIST {
  NAME tpmain_pool_lst
}
LIST {
  NAME tpmain_lib_lst
}
LIST {
  NAME tpcreate_type_lst
}
LIST {
  NAME tpwlabel_seldrive_lst
}
# The server's words of a tape's content state, recycling destination and mode
# (NAME) with the texts shown for them (UNAME).
LIST {
  NAME tpmain_status_lst
  ITEM { PROPERTY NAME ALFA "TPSTC_NEW" PROPERTY UNAME ALFA "New" }
  ITEM { PROPERTY NAME ALFA "TPSTC_RECYCLED" PROPERTY UNAME ALFA "Recycled" }
  ITEM { PROPERTY NAME ALFA "TPSTC_FULL" PROPERTY UNAME ALFA "Full" }
}
LIST {
  NAME tpmain_recy_dest_lst
  ITEM { PROPERTY NAME ALFA "0" PROPERTY UNAME ALFA "Current pool" }
  ITEM { PROPERTY NAME ALFA "1" PROPERTY UNAME ALFA "Scratch pool" }
}
LIST {
  NAME tpmain_recy_mode_lst
  ITEM { PROPERTY NAME ALFA "0" PROPERTY UNAME ALFA "FIFO" }
  ITEM { PROPERTY NAME ALFA "1" PROPERTY UNAME ALFA "LIFO" }
}
MENU {
  NAME tpmain_menu
  ITEM { NAME tpmain_itemg3 LABEL "&New tapes" FUNCTION userfunc PARAM "tape_create" }
  ITEM { NAME tpmain_itemg5 LABEL "New clean&ing tapes" FUNCTION userfunc PARAM "tape_create_clean" }
  ITEM { NAME tpmain_itemg4 LABEL "&Remove tapes" FUNCTION userfunc PARAM "tape_delete" }
  ITEM { NAME tpmain_itemg1 LABEL "Select &all" FUNCTION userfunc PARAM "tape_selectall" }
  ITEM { NAME tpmain_itemg2 LABEL "Deselec&t all" FUNCTION userfunc PARAM "tape_deselectall" }
  ITEM { NAME tpmain_item1 LABEL "&Examine" FUNCTION userfunc PARAM "tape_examine" }
  ITEM { NAME tpmain_item2 LABEL "&Details" FUNCTION userfunc PARAM "tape_examine2" }
  ITEM { NAME tpmain_item3 LABEL "Re&cycle" FUNCTION userfunc PARAM "tape_recycle" }
  ITEM { NAME tpmain_item4 LABEL "&Modify" FUNCTION userfunc PARAM "tape_modify" }
  ITEM { NAME tpmain_item5 LABEL "Write &label" FUNCTION userfunc PARAM "tape_wlabel" }
  ITEM { NAME tpmain_item6 LABEL "&Journal" FUNCTION userfunc PARAM "tape_history" }
  ITEM { NAME tpmain_item7 LABEL "&Statistics" FUNCTION userfunc PARAM "tape_statistics" }
  ITEM { NAME tpmain_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen tpmainhst_win" }
  ITEM { NAME tpwlabel_hist_item LABEL "Label hist&ory" FUNCTION userfunc PARAM "open_screen tpwlabelhst_win" }
}
LIST {
  NAME tpmain_selmenu_lst
  ITEM { PROPERTY NAME ALFA "Examine" PROPERTY GUI_MENUITEM ALFA "tpmain_item1" }
  ITEM { PROPERTY NAME ALFA "Details" PROPERTY GUI_MENUITEM ALFA "tpmain_item2" }
  ITEM { PROPERTY NAME ALFA "Recycle" PROPERTY GUI_MENUITEM ALFA "tpmain_item3" }
  ITEM { PROPERTY NAME ALFA "Modify" PROPERTY GUI_MENUITEM ALFA "tpmain_item4" }
  ITEM { PROPERTY NAME ALFA "Write label" PROPERTY GUI_MENUITEM ALFA "tpmain_item5" }
  ITEM { PROPERTY NAME ALFA "Journal" PROPERTY GUI_MENUITEM ALFA "tpmain_item6" }
  ITEM { PROPERTY NAME ALFA "Statistics" PROPERTY GUI_MENUITEM ALFA "tpmain_item7" }
}
BUTTON { NAME tpmain_select TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Select all" POSITION 2 21 14 }
BUTTON { NAME tpmain_create LABEL "&New" POSITION 18 21 10 PARAM tpmain_itemg3 }
BUTTON { NAME tpmain_delete LABEL "&Remove" POSITION 30 21 10 PARAM tpmain_itemg4 }
BUTTON { NAME tpmain_histo LABEL "Status: " POSITION 2 23 56 PARAM tpmain_hist_item }
POINT { NAME tpmain_p1 POSITION 2 3 }
POINT { NAME tpmain_p2 POSITION 40 19 }
POINT { NAME tpmain_p3 POSITION 42 3 }
POINT { NAME tpmain_p4 POSITION 58 11 }
NB_SPECIAL_OBJECTS 2
SPEC_OBJ {
  NAME tpmain_sel1
  TYPE SELLIST
  LIST tpmain_sel1_lst
  DOT1 tpmain_p1
  DOT2 tpmain_p2
}
SPEC_OBJ {
  NAME tpmain_selmenu
  TYPE SELLIST
  LIST tpmain_selmenu_lst
  DOT1 tpmain_p3
  DOT2 tpmain_p4
}
SCREEN {
  NAME tpmain_win
  POSITION 4 12 76 45
  TITLE "Tapes"
  WINPROC tpmain_win_proc
  SPEC_OBJ tpmain_sel1
  SPEC_OBJ tpmain_selmenu
  BUTTON tpmain_select
  BUTTON tpmain_create
  BUTTON tpmain_delete
  BUTTON tpmain_histo
}
POINT { NAME tpmainhst_p1 POSITION 1 3 }
POINT { NAME tpmainhst_p2 POSITION 58 16 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ {
  NAME tpmainhst_histo
  TYPE SELLIST
  LIST tpmainhst_histolst
  DOT1 tpmainhst_p1
  DOT2 tpmainhst_p2
}
SCREEN {
  NAME tpmainhst_win
  POSITION 8 8 68 26
  TITLE "Tapes: messages"
  WINPROC tpmainhst_win_proc
  SPEC_OBJ tpmainhst_histo
}
BUTTON { NAME tpdelete_ok LABEL "&Remove" POSITION 2 21 10 }
BUTTON { NAME tpdelete_cancel LABEL "&Cancel" POSITION 14 21 10 }
POINT { NAME tpdelete_p1 POSITION 2 3 }
POINT { NAME tpdelete_p2 POSITION 40 19 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ {
  NAME tpdelete_sel1
  TYPE SELLIST
  LIST tpmain_sel1_lst
  DOT1 tpdelete_p1
  DOT2 tpdelete_p2
}
SCREEN {
  NAME tpdelete_win
  POSITION 6 4 48 27
  TITLE "Remove tapes"
  WINPROC tpdelete_win_proc
  SPEC_OBJ tpdelete_sel1
  BUTTON tpdelete_ok
  BUTTON tpdelete_cancel
}
ZONE { NAME tpcreate_name POSITION 44 3 24 }
ZONE { NAME tpcreate_barcode POSITION 44 5 24 }
ZONE { NAME tpcreate_firstnum POSITION 44 7 8 }
ZONE { NAME tpcreate_lastnum POSITION 60 7 8 }
ZONE {
  NAME tpcreate_type
  TYPE XZINLIST
  POSITION 44 9 24
  PARAM "tpcreate_type_lst:NAME"
}
ZONE { NAME tpcreate_owner POSITION 44 11 24 }
ZONE { NAME tpcreate_capa_lab TYPE LABEL DEFAULT "Capacity" POSITION 26 13 17 }
ZONE { NAME tpcreate_capa POSITION 44 13 24 }
ZONE { NAME tpcreate_lab9 TYPE LABEL DEFAULT "Pool" POSITION 26 15 17 }
ZONE {
  NAME tpcreate_pool
  TYPE XZINLIST
  POSITION 44 15 24
  PARAM "tpmain_pool_lst:NAME:PLID"
}
ZONE { NAME tpcreate_lab81 TYPE LABEL DEFAULT "Maximum uses" POSITION 26 15 17 }
ZONE { NAME tpcreate_max_nb_use POSITION 44 15 8 }
ZONE { NAME tpcreate_lab101 TYPE LABEL DEFAULT "Uses" POSITION 26 17 17 }
ZONE { NAME tpcreate_cur_nb_use POSITION 44 17 8 }
ZONE { NAME tpcreate_comment POSITION 44 19 24 }
BUTTON { NAME tpcreate_tape_backup TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "&Backup tape" FAMILY tpcreate_kind DEFAULT POSITION 26 21 18 }
BUTTON { NAME tpcreate_tape_clean TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "C&leaning tape" FAMILY tpcreate_kind POSITION 46 21 18 }
BUTTON { NAME tpcreate_refresh LABEL "Re&fresh" POSITION 2 23 10 }
BUTTON { NAME tpcreate_create LABEL "&New" POSITION 14 23 10 PARAM tpmain_itemg3 }
BUTTON { NAME tpcreate_delete LABEL "&Remove" POSITION 26 23 10 PARAM tpmain_itemg4 }
POINT { NAME tpcreate_p1 POSITION 2 3 }
POINT { NAME tpcreate_p2 POSITION 24 21 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ {
  NAME tpcreate_sel1
  TYPE SELLIST
  LIST tpmain_sel1_lst
  DOT1 tpcreate_p1
  DOT2 tpcreate_p2
}
SCREEN {
  NAME tpcreate_win
  POSITION 1 1 71 26
  TITLE "New tape"
  WINPROC tpcreate_win_proc
  SPEC_OBJ tpcreate_sel1
  TEXT 0 26 3 "Name"
  TEXT 0 26 5 "Bar code"
  TEXT 0 26 7 "Numbers"
  TEXT 0 54 7 "to"
  TEXT 0 26 9 "Type"
  TEXT 0 26 11 "Owner"
  TEXT 0 26 19 "Comment"
  ZONE tpcreate_name
  ZONE tpcreate_barcode
  ZONE tpcreate_firstnum
  ZONE tpcreate_lastnum
  ZONE tpcreate_type
  ZONE tpcreate_owner
  ZONE tpcreate_capa_lab
  ZONE tpcreate_capa
  ZONE tpcreate_lab9
  ZONE tpcreate_pool
  ZONE tpcreate_lab81
  ZONE tpcreate_max_nb_use
  ZONE tpcreate_lab101
  ZONE tpcreate_cur_nb_use
  ZONE tpcreate_comment
  BUTTON tpcreate_tape_backup
  BUTTON tpcreate_tape_clean
  BUTTON tpcreate_refresh
  BUTTON tpcreate_create
  BUTTON tpcreate_delete
}
BUTTON { NAME tpmodify_mod_auth TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Uses allowed" POSITION 26 3 18 }
BUTTON { NAME tpmodify_auth_read TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Read" POSITION 26 5 8 }
BUTTON { NAME tpmodify_auth_write TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Write" POSITION 36 5 8 }
BUTTON { NAME tpmodify_auth_recycle TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Recycle" POSITION 46 5 9 }
BUTTON { NAME tpmodify_auth_delete TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Delete" POSITION 57 5 8 }
BUTTON { NAME tpmodify_auth_clean TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Clean" POSITION 67 5 8 }
BUTTON { NAME tpmodify_mod_redest TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Recycle into" POSITION 26 7 18 }
ZONE {
  NAME tpmodify_recycle_dest
  TYPE XZINLIST
  POSITION 46 7 20
  PARAM "tpmain_recy_dest_lst:UNAME:NAME"
}
BUTTON { NAME tpmodify_mod_remode TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Recycle mode" POSITION 26 9 18 }
ZONE {
  NAME tpmodify_recycle_mode
  TYPE XZINLIST
  POSITION 46 9 20
  PARAM "tpmain_recy_mode_lst:UNAME:NAME"
}
BUTTON { NAME tpmodify_mod_access TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Access" POSITION 26 11 18 }
ZONE { NAME tpmodify_access POSITION 46 11 20 }
BUTTON { NAME tpmodify_mod_pool TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Pool" POSITION 26 13 18 }
ZONE {
  NAME tpmodify_pool
  TYPE XZINLIST
  POSITION 46 13 20
  PARAM "tpmain_pool_lst:NAME:PLID"
}
BUTTON { NAME tpmodify_mod_cur_nb_use TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Uses" POSITION 26 15 18 }
ZONE { NAME tpmodify_cur_nb_use POSITION 46 15 8 }
BUTTON { NAME tpmodify_mod_max_nb_use TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Maximum uses" POSITION 26 17 18 }
ZONE { NAME tpmodify_max_nb_use POSITION 46 17 8 }
BUTTON { NAME tpmodify_mod_comment TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Comment" POSITION 26 19 18 }
ZONE { NAME tpmodify_comment POSITION 46 19 28 }
BUTTON { NAME tpmodify_refresh LABEL "Re&fresh" POSITION 2 22 10 }
BUTTON { NAME tpmodify_create LABEL "&New" POSITION 14 22 10 PARAM tpmain_itemg3 }
BUTTON { NAME tpmodify_delete LABEL "&Remove" POSITION 26 22 10 PARAM tpmain_itemg4 }
POINT { NAME tpmodify_p1 POSITION 2 3 }
POINT { NAME tpmodify_p2 POSITION 24 20 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ {
  NAME tpmodify_sel1
  TYPE SELLIST
  LIST tpmain_sel1_lst
  DOT1 tpmodify_p1
  DOT2 tpmodify_p2
}
SCREEN {
  NAME tpmodify_win
  POSITION 2 12 80 36
  TITLE "Modify tapes"
  WINPROC tpmodify_win_proc
  SPEC_OBJ tpmodify_sel1
  BUTTON tpmodify_mod_auth
  BUTTON tpmodify_auth_read
  BUTTON tpmodify_auth_write
  BUTTON tpmodify_auth_recycle
  BUTTON tpmodify_auth_delete
  BUTTON tpmodify_auth_clean
  BUTTON tpmodify_mod_redest
  ZONE tpmodify_recycle_dest
  BUTTON tpmodify_mod_remode
  ZONE tpmodify_recycle_mode
  BUTTON tpmodify_mod_access
  ZONE tpmodify_access
  BUTTON tpmodify_mod_pool
  ZONE tpmodify_pool
  BUTTON tpmodify_mod_cur_nb_use
  ZONE tpmodify_cur_nb_use
  BUTTON tpmodify_mod_max_nb_use
  ZONE tpmodify_max_nb_use
  BUTTON tpmodify_mod_comment
  ZONE tpmodify_comment
  BUTTON tpmodify_refresh
  BUTTON tpmodify_create
  BUTTON tpmodify_delete
}
LIST {
  NAME tpwlabel_pbar_lst
  PROPERTY MODE ALFA "ACTIVITY"
  PROPERTY TEXT ALFA "Working"
  PROPERTY PULSE_STEP ALFA "0.05"
  PROPERTY ACTIVITY_BLOCKS ALFA "4"
}
BUTTON { NAME tpwlabel_refresh LABEL "Re&fresh" POSITION 2 21 10 }
BUTTON { NAME tpwlabel_create LABEL "&New" POSITION 14 21 10 PARAM tpmain_itemg3 }
BUTTON { NAME tpwlabel_delete LABEL "&Remove" POSITION 26 21 10 PARAM tpmain_itemg4 }
BUTTON { NAME tpwlabel_histo LABEL "Status: " POSITION 2 23 60 PARAM tpwlabel_hist_item }
POINT { NAME tpwlabel_p1 POSITION 2 3 }
POINT { NAME tpwlabel_p2 POSITION 24 17 }
POINT { NAME tpwlabel_p3 POSITION 26 3 }
POINT { NAME tpwlabel_p4 POSITION 62 15 }
POINT { NAME tpwlabel_p5 POSITION 26 17 }
POINT { NAME tpwlabel_p6 POSITION 62 18 }
NB_SPECIAL_OBJECTS 3
SPEC_OBJ {
  NAME tpwlabel_sel1
  TYPE SELLIST
  LIST tpmain_sel1_lst
  DOT1 tpwlabel_p1
  DOT2 tpwlabel_p2
}
SPEC_OBJ {
  NAME tpwlabel_seldrive
  TYPE SELLIST
  LIST tpwlabel_seldrive_lst
  DOT1 tpwlabel_p3
  DOT2 tpwlabel_p4
}
SPEC_OBJ {
  NAME tpwlabel_pbar
  TYPE PROGRESSBAR
  LIST tpwlabel_pbar_lst
  DOT1 tpwlabel_p5
  DOT2 tpwlabel_p6
}
SCREEN {
  NAME tpwlabel_win
  POSITION 5 3 69 28
  TITLE "Write a label"
  WINPROC tpwlabel_win_proc
  SPEC_OBJ tpwlabel_sel1
  SPEC_OBJ tpwlabel_seldrive
  SPEC_OBJ tpwlabel_pbar
  BUTTON tpwlabel_refresh
  BUTTON tpwlabel_create
  BUTTON tpwlabel_delete
  BUTTON tpwlabel_histo
}
POINT { NAME tpwlabelhst_p1 POSITION 1 3 }
POINT { NAME tpwlabelhst_p2 POSITION 58 16 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ {
  NAME tpwlabelhst_histo
  TYPE SELLIST
  LIST tpwlabelhst_histolst
  DOT1 tpwlabelhst_p1
  DOT2 tpwlabelhst_p2
}
SCREEN {
  NAME tpwlabelhst_win
  POSITION 8 8 68 26
  TITLE "Label writing: messages"
  WINPROC tpwlabelhst_win_proc
  SPEC_OBJ tpwlabelhst_histo
}
ZONE { NAME tpexamine_barcode POSITION 44 3 24 }
ZONE { NAME tpexamine_owner POSITION 44 5 24 }
ZONE { NAME tpexamine_type POSITION 44 7 24 }
ZONE { NAME tpexamine_status POSITION 44 9 24 }
ZONE { NAME tpexamine_lab17 TYPE LABEL DEFAULT "Space left" POSITION 26 11 17 }
ZONE { NAME tpexamine_remain_space POSITION 44 11 24 }
ZONE { NAME tpexamine_lab9 TYPE LABEL DEFAULT "Pool" POSITION 26 13 17 }
ZONE { NAME tpexamine_pool POSITION 44 13 24 }
ZONE { NAME tpexamine_slib TYPE LABEL DEFAULT "Library" POSITION 26 15 17 }
ZONE { NAME tpexamine_zlib POSITION 44 15 24 }
ZONE { NAME tpexamine_lab11 TYPE LABEL DEFAULT "Kept until" POSITION 26 17 17 }
ZONE { NAME tpexamine_retention POSITION 44 17 24 }
ZONE { NAME tpexamine_lab12 TYPE LABEL DEFAULT "Last written" POSITION 26 19 17 }
ZONE { NAME tpexamine_last_write POSITION 44 19 24 }
ZONE { NAME tpexamine_lab_dup TYPE LABEL DEFAULT "Last copied" POSITION 26 21 17 }
ZONE { NAME tpexamine_last_dup POSITION 44 21 24 }
ZONE { NAME tpexamine_scur_nb_use TYPE LABEL DEFAULT "Uses" POSITION 26 17 17 }
ZONE { NAME tpexamine_cur_nb_use POSITION 44 17 8 }
ZONE { NAME tpexamine_smax_nb_use TYPE LABEL DEFAULT "Maximum uses" POSITION 26 19 17 }
ZONE { NAME tpexamine_max_nb_use POSITION 44 19 8 }
ZONE { NAME tpexamine_comment POSITION 44 23 24 }
BUTTON { NAME tpexamine_create LABEL "&New" POSITION 2 29 10 PARAM tpmain_itemg3 }
BUTTON { NAME tpexamine_delete LABEL "&Remove" POSITION 14 29 10 PARAM tpmain_itemg4 }
POINT { NAME tpexamine_p1 POSITION 2 3 }
POINT { NAME tpexamine_p2 POSITION 24 27 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ {
  NAME tpexamine_sel1
  TYPE SELLIST
  LIST tpmain_sel1_lst
  DOT1 tpexamine_p1
  DOT2 tpexamine_p2
}
SCREEN {
  NAME tpexamine_win
  POSITION 1 1 71 32
  TITLE "Tape"
  WINPROC tpexamine_win_proc
  SPEC_OBJ tpexamine_sel1
  TEXT 0 26 3 "Bar code"
  TEXT 0 26 5 "Owner"
  TEXT 0 26 7 "Type"
  TEXT 0 26 9 "State"
  TEXT 0 26 23 "Comment"
  ZONE tpexamine_barcode
  ZONE tpexamine_owner
  ZONE tpexamine_type
  ZONE tpexamine_status
  ZONE tpexamine_lab17
  ZONE tpexamine_remain_space
  ZONE tpexamine_lab9
  ZONE tpexamine_pool
  ZONE tpexamine_slib
  ZONE tpexamine_zlib
  ZONE tpexamine_lab11
  ZONE tpexamine_retention
  ZONE tpexamine_lab12
  ZONE tpexamine_last_write
  ZONE tpexamine_lab_dup
  ZONE tpexamine_last_dup
  ZONE tpexamine_scur_nb_use
  ZONE tpexamine_cur_nb_use
  ZONE tpexamine_smax_nb_use
  ZONE tpexamine_max_nb_use
  ZONE tpexamine_comment
  BUTTON tpexamine_create
  BUTTON tpexamine_delete
}
ZONE { NAME tpadvopt_total_passes POSITION 44 3 24 }
ZONE { NAME tpadvopt_lab16 TYPE LABEL DEFAULT "Uses left" POSITION 26 5 17 }
ZONE { NAME tpadvopt_remaining POSITION 44 5 24 }
ZONE { NAME tpadvopt_lab17 TYPE LABEL DEFAULT "Space left" POSITION 26 7 17 }
ZONE { NAME tpadvopt_remain_space POSITION 44 7 24 }
ZONE { NAME tpadvopt_used_space POSITION 44 9 24 }
ZONE { NAME tpadvopt_lab6 TYPE LABEL DEFAULT "Recycle into" POSITION 26 11 17 }
ZONE { NAME tpadvopt_recycle_dest POSITION 44 11 24 }
ZONE { NAME tpadvopt_lab7 TYPE LABEL DEFAULT "Recycle mode" POSITION 26 13 17 }
ZONE { NAME tpadvopt_recycle_mode POSITION 44 13 24 }
ZONE { NAME tpadvopt_slib TYPE LABEL DEFAULT "Library" POSITION 26 15 17 }
ZONE { NAME tpadvopt_zlib POSITION 44 15 24 }
ZONE { NAME tpadvopt_creation POSITION 44 17 24 }
BUTTON { NAME tpadvopt_auth_read TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Read" POSITION 26 19 8 }
BUTTON { NAME tpadvopt_auth_write TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Write" POSITION 36 19 8 }
BUTTON { NAME tpadvopt_auth_recycle TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Recycle" POSITION 46 19 9 }
BUTTON { NAME tpadvopt_auth_delete TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Delete" POSITION 57 19 8 }
BUTTON { NAME tpadvopt_auth_clean TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Clean" POSITION 26 21 8 }
BUTTON { NAME tpadvopt_create LABEL "&New" POSITION 2 29 10 PARAM tpmain_itemg3 }
BUTTON { NAME tpadvopt_delete LABEL "&Remove" POSITION 14 29 10 PARAM tpmain_itemg4 }
POINT { NAME tpadvopt_p1 POSITION 2 3 }
POINT { NAME tpadvopt_p2 POSITION 24 27 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ {
  NAME tpadvopt_sel1
  TYPE SELLIST
  LIST tpmain_sel1_lst
  DOT1 tpadvopt_p1
  DOT2 tpadvopt_p2
}
SCREEN {
  NAME tpadvopt_win
  POSITION 5 12 75 43
  TITLE "Tape"
  WINPROC tpadvopt_win_proc
  SPEC_OBJ tpadvopt_sel1
  TEXT 0 26 3 "Uses"
  TEXT 0 26 9 "Space used"
  TEXT 0 26 17 "Created"
  ZONE tpadvopt_total_passes
  ZONE tpadvopt_lab16
  ZONE tpadvopt_remaining
  ZONE tpadvopt_lab17
  ZONE tpadvopt_remain_space
  ZONE tpadvopt_used_space
  ZONE tpadvopt_lab6
  ZONE tpadvopt_recycle_dest
  ZONE tpadvopt_lab7
  ZONE tpadvopt_recycle_mode
  ZONE tpadvopt_slib
  ZONE tpadvopt_zlib
  ZONE tpadvopt_creation
  BUTTON tpadvopt_auth_read
  BUTTON tpadvopt_auth_write
  BUTTON tpadvopt_auth_recycle
  BUTTON tpadvopt_auth_delete
  BUTTON tpadvopt_auth_clean
  BUTTON tpadvopt_create
  BUTTON tpadvopt_delete
}
ZONE { NAME tpstat_bt_total POSITION 40 5 10 }
ZONE { NAME tpstat_bt_free POSITION 40 7 10 }
ZONE { NAME tpstat_bt_inuse POSITION 40 9 10 }
ZONE { NAME tpstat_bt_full POSITION 40 11 10 }
ZONE { NAME tpstat_bt_wornout POSITION 40 13 10 }
ZONE { NAME tpstat_ct_total POSITION 40 17 10 }
ZONE { NAME tpstat_ct_free POSITION 40 19 10 }
ZONE { NAME tpstat_ct_inuse POSITION 40 21 10 }
ZONE { NAME tpstat_ct_wornout POSITION 40 23 10 }
ZONE { NAME tpstat_ms_total POSITION 68 5 12 }
ZONE { NAME tpstat_ms_available POSITION 68 7 12 }
ZONE { NAME tpstat_ms_used POSITION 68 9 12 }
ZONE { NAME tpstat_cc_total POSITION 68 17 12 }
ZONE { NAME tpstat_cc_available POSITION 68 19 12 }
ZONE { NAME tpstat_cc_used POSITION 68 21 12 }
BUTTON { NAME tpstat_create LABEL "&New" POSITION 2 26 10 PARAM tpmain_itemg3 }
BUTTON { NAME tpstat_delete LABEL "&Remove" POSITION 14 26 10 PARAM tpmain_itemg4 }
POINT { NAME tpstat_p1 POSITION 2 3 }
POINT { NAME tpstat_p2 POSITION 24 24 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ {
  NAME tpstat_sel1
  TYPE SELLIST
  LIST tpmain_sel1_lst
  DOT1 tpstat_p1
  DOT2 tpstat_p2
}
SCREEN {
  NAME tpstat_win
  POSITION 5 12 87 40
  TITLE "Tape statistics"
  WINPROC tpstat_win_proc
  SPEC_OBJ tpstat_sel1
  TEXT 0 26 3 "Backup tapes"
  TEXT 0 28 5 "Total"
  TEXT 0 28 7 "Free"
  TEXT 0 28 9 "In use"
  TEXT 0 28 11 "Full"
  TEXT 0 28 13 "Worn out"
  TEXT 0 26 15 "Cleaning tapes"
  TEXT 0 28 17 "Total"
  TEXT 0 28 19 "Free"
  TEXT 0 28 21 "In use"
  TEXT 0 28 23 "Worn out"
  TEXT 0 54 3 "Space"
  TEXT 0 56 5 "Total"
  TEXT 0 56 7 "Available"
  TEXT 0 56 9 "Used"
  TEXT 0 54 15 "Cleaning cycles"
  TEXT 0 56 17 "Total"
  TEXT 0 56 19 "Available"
  TEXT 0 56 21 "Used"
  ZONE tpstat_bt_total
  ZONE tpstat_bt_free
  ZONE tpstat_bt_inuse
  ZONE tpstat_bt_full
  ZONE tpstat_bt_wornout
  ZONE tpstat_ct_total
  ZONE tpstat_ct_free
  ZONE tpstat_ct_inuse
  ZONE tpstat_ct_wornout
  ZONE tpstat_ms_total
  ZONE tpstat_ms_available
  ZONE tpstat_ms_used
  ZONE tpstat_cc_total
  ZONE tpstat_cc_available
  ZONE tpstat_cc_used
  BUTTON tpstat_create
  BUTTON tpstat_delete
}

# ---- alerts ----
# The categories: the alert types whose alerts every alert window asks for; more
# than one may be chosen.
LIST {
  NAME alertmain_sel1_lst
  PROPERTY MODE ALFA "2"
  PROPERTY KEEP_SELECT ALFA "1"
  PROPERTY NOSORT ALFA "1"
  ITEM { PROPERTY NAME ALFA "POOL" }
  ITEM { PROPERTY NAME ALFA "PER" }
  ITEM { PROPERTY NAME ALFA "DRV" }
}
LIST {
  NAME alert_list_alert_lst
  PROPERTY FORMAT_RULE ALFA ".................................................T........................T........................"
  PROPERTY NOSORT ALFA "1"
}
LIST {
  NAME alert_raised_sel1_lst
}
LIST {
  NAME alert_raised_alert_lst
  PROPERTY FORMAT_RULE ALFA ".................................................T........................T........................"
  PROPERTY NOSORT ALFA "1"
}
LIST {
  NAME alert_modify_sel1_lst
}
# The users to notify; a login that the list lacks may be typed too.
LIST {
  NAME alert_modify_usrlist
  PROPERTY NOT_EXACT ALFA "1"
}
LIST {
  NAME alertmainhst_histolst
  PROPERTY NOSORT ALFA "1"
}
MENU {
  NAME alertmain_menu
  ITEM { NAME alertmain_itp1 LABEL "&Alert list" FUNCTION userfunc PARAM "open_screen alert_list_win" }
  ITEM { NAME alertmain_itp2 LABEL "&Raised alerts" FUNCTION userfunc PARAM "open_screen alert_raised_win" }
  ITEM { NAME alertmain_itp3 LABEL "&Modify" FUNCTION userfunc PARAM "open_screen alert_modify_win" }
  ITEM { NAME alertmain_itp4 LABEL "&Check" FUNCTION userfunc PARAM "alert_check" }
  ITEM { NAME alertmain_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen alertmainhst_win" }
}
BUTTON {
  NAME alertmain_list
  LABEL "&List"
  POSITION 2 16 10
  PARAM alertmain_itp1
}
BUTTON {
  NAME alertmain_raised
  LABEL "&Raised"
  POSITION 14 16 10
  PARAM alertmain_itp2
}
BUTTON {
  NAME alertmain_modify
  LABEL "&Modify"
  POSITION 26 16 10
  PARAM alertmain_itp3
}
BUTTON {
  NAME alertmain_check
  LABEL "&Check"
  POSITION 38 16 10
  PARAM alertmain_itp4
}
BUTTON {
  NAME alertmain_histo
  LABEL "Status: "
  POSITION 2 19 46
  PARAM alertmain_hist_item
}
POINT { NAME alertmain_p1 POSITION 2 3 }
POINT { NAME alertmain_p2 POSITION 48 14 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ {
  NAME alertmain_sel1
  TYPE SELLIST
  LIST alertmain_sel1_lst
  DOT1 alertmain_p1
  DOT2 alertmain_p2
}
SCREEN {
  NAME alertmain_win
  POSITION 6 4 55 25
  TITLE "Alerts"
  WINPROC alertmain_win_proc
  TEXT 0 2 1 "Categories"
  BUTTON alertmain_list
  BUTTON alertmain_raised
  BUTTON alertmain_modify
  BUTTON alertmain_check
  BUTTON alertmain_histo
  SPEC_OBJ alertmain_sel1
}
POINT { NAME alertmainhst_p1 POSITION 1 3 }
POINT { NAME alertmainhst_p2 POSITION 58 16 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ {
  NAME alertmainhst_histo
  TYPE SELLIST
  LIST alertmainhst_histolst
  DOT1 alertmainhst_p1
  DOT2 alertmainhst_p2
}
SCREEN {
  NAME alertmainhst_win
  POSITION 8 8 67 25
  TITLE "Alerts: messages"
  WINPROC alertmainhst_win_proc
  SPEC_OBJ alertmainhst_histo
}
POINT { NAME alert_list_p1 POSITION 2 3 }
POINT { NAME alert_list_p2 POSITION 16 18 }
POINT { NAME alert_list_p3 POSITION 18 3 }
POINT { NAME alert_list_p4 POSITION 68 18 }
NB_SPECIAL_OBJECTS 2
SPEC_OBJ {
  NAME alert_list_sel1
  TYPE SELLIST
  LIST alertmain_sel1_lst
  DOT1 alert_list_p1
  DOT2 alert_list_p2
}
SPEC_OBJ {
  NAME alert_list_alert
  TYPE SELLIST
  LIST alert_list_alert_lst
  DOT1 alert_list_p3
  DOT2 alert_list_p4
}
SCREEN {
  NAME alert_list_win
  POSITION 4 12 73 31
  TITLE "Alert list"
  WINPROC alert_list_win_proc
  TEXT 0 2 1 "Categories"
  TEXT 0 18 1 "Alerts"
  SPEC_OBJ alert_list_sel1
  SPEC_OBJ alert_list_alert
}
POINT { NAME alert_raised_p1 POSITION 2 5 }
POINT { NAME alert_raised_p2 POSITION 24 20 }
POINT { NAME alert_raised_p3 POSITION 26 5 }
POINT { NAME alert_raised_p4 POSITION 68 20 }
NB_SPECIAL_OBJECTS 2
SPEC_OBJ {
  NAME alert_raised_sel1
  TYPE SELLIST
  LIST alert_raised_sel1_lst
  DOT1 alert_raised_p1
  DOT2 alert_raised_p2
}
SPEC_OBJ {
  NAME alert_raised_alert
  TYPE SELLIST
  LIST alert_raised_alert_lst
  DOT1 alert_raised_p3
  DOT2 alert_raised_p4
}
SCREEN {
  NAME alert_raised_win
  POSITION 4 12 73 33
  TITLE "Raised alerts"
  WINPROC alert_raised_win_proc
  TEXT 0 2 3 "Alerts"
  TEXT 0 26 3 "Messages"
  SPEC_OBJ alert_raised_sel1
  SPEC_OBJ alert_raised_alert
}
# OK applies the editor's changes (the window stays open).
MENU {
  NAME alert_modify_menu
  ITEM { NAME alert_modify_ok_item LABEL "&OK" FUNCTION ok }
}
BUTTON { NAME alert_modify_ok LABEL "&OK" POSITION 63 17 8 PARAM alert_modify_ok_item }
ZONE { NAME alert_modify_name_lab TYPE LABEL DEFAULT "Name" POSITION 26 3 10 }
ZONE { NAME alert_modify_name POSITION 38 3 28 }
ZONE { NAME alert_modify_type_lab TYPE LABEL DEFAULT "Type" POSITION 26 5 10 }
ZONE { NAME alert_modify_type POSITION 38 5 10 }
BUTTON { NAME alert_modify_enabled TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "&Enabled" POSITION 26 7 20 }
BUTTON { NAME alert_modify_sendemail TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "&Send an e-mail to" POSITION 26 9 22 }
ZONE { NAME alert_modify_emailaddr POSITION 50 9 20 }
ZONE { NAME alert_modify_and TYPE LABEL DEFAULT "and notify" POSITION 26 11 22 }
ZONE { NAME alert_modify_zuser TYPE XZINLIST POSITION 50 11 20 }
ZONE { NAME alert_modify_nospace TYPE LABEL DEFAULT "Raised when the pool runs short:" POSITION 26 13 40 }
ZONE { NAME alert_modify_percentfree TYPE LABEL DEFAULT "free space" POSITION 28 15 14 }
ZONE { NAME alert_modify_percent TYPE SPIN POSITION 44 15 8 }
ZONE { NAME alert_modify_percent_lab TYPE LABEL DEFAULT "%" POSITION 54 15 4 }
ZONE { NAME alert_modify_tapefree TYPE LABEL DEFAULT "free tapes" POSITION 28 17 14 }
ZONE { NAME alert_modify_tape TYPE SPIN POSITION 44 17 8 }
ZONE { NAME alert_modify_tape_lab TYPE LABEL DEFAULT "tapes" POSITION 54 17 8 }
ZONE { NAME alert_modify_nosavepack TYPE LABEL DEFAULT "Raised when a periodic backup has no savepack," POSITION 26 13 44 }
ZONE { NAME alert_modify_nodrivepack TYPE LABEL DEFAULT "no drive pack" POSITION 26 15 44 }
ZONE { NAME alert_modify_nopool TYPE LABEL DEFAULT "or no pool" POSITION 26 17 36 }
ZONE { NAME alert_modify_drvclean TYPE LABEL DEFAULT "Raised when a drive needs cleaning," POSITION 26 13 44 }
ZONE { NAME alert_modify_drvpredict TYPE LABEL DEFAULT "predicts a failure" POSITION 26 15 44 }
ZONE { NAME alert_modify_drvtemperature TYPE LABEL DEFAULT "or runs too hot" POSITION 26 17 36 }
POINT { NAME alert_modify_p1 POSITION 2 3 }
POINT { NAME alert_modify_p2 POSITION 24 19 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ {
  NAME alert_modify_sel1
  TYPE SELLIST
  LIST alert_modify_sel1_lst
  DOT1 alert_modify_p1
  DOT2 alert_modify_p2
}
SCREEN {
  NAME alert_modify_win
  POSITION 4 12 76 32
  TITLE "Modify an alert"
  WINPROC alert_modify_win_proc
  BUTTON alert_modify_ok
  ZONE alert_modify_name_lab
  ZONE alert_modify_name
  ZONE alert_modify_type_lab
  ZONE alert_modify_type
  BUTTON alert_modify_enabled
  BUTTON alert_modify_sendemail
  ZONE alert_modify_emailaddr
  ZONE alert_modify_and
  ZONE alert_modify_zuser
  ZONE alert_modify_nospace
  ZONE alert_modify_percentfree
  ZONE alert_modify_percent
  ZONE alert_modify_percent_lab
  ZONE alert_modify_tapefree
  ZONE alert_modify_tape
  ZONE alert_modify_tape_lab
  ZONE alert_modify_nosavepack
  ZONE alert_modify_nodrivepack
  ZONE alert_modify_nopool
  ZONE alert_modify_drvclean
  ZONE alert_modify_drvpredict
  ZONE alert_modify_drvtemperature
  SPEC_OBJ alert_modify_sel1
}

# ---- customers ----
LIST {
  NAME customer_sel1_lst
}
LIST {
  NAME customer_histolst
  PROPERTY NOSORT ALFA "1"
}
MENU {
  NAME customer_menu
  ITEM { NAME customer_itp1 LABEL "&New customer" FUNCTION userfunc PARAM "customer_add" }
  ITEM { NAME customer_itp2 LABEL "&Remove customer" FUNCTION userfunc PARAM "customer_remove" }
}
BUTTON { NAME customer_new LABEL "&New" POSITION 2 21 10 PARAM customer_itp1 }
BUTTON { NAME customer_delete LABEL "&Remove" POSITION 14 21 10 PARAM customer_itp2 }
ZONE { NAME customer_name POSITION 44 3 20 }
ZONE { NAME customer_portnum POSITION 44 5 8 ATTRIB POSNUM }
ZONE { NAME customer_vuskdir POSITION 44 7 20 }
ZONE { NAME customer_luser_password TYPE LABEL DEFAULT "User password" POSITION 26 10 16 }
ZONE { NAME customer_user_password POSITION 44 10 20 INVIS }
ZONE { NAME customer_luser_password2 TYPE LABEL DEFAULT "Again" POSITION 26 12 16 }
ZONE { NAME customer_user_password2 POSITION 44 12 20 INVIS }
ZONE { NAME customer_lroot_password TYPE LABEL DEFAULT "Root password" POSITION 26 14 16 }
ZONE { NAME customer_root_password POSITION 44 14 20 INVIS }
ZONE { NAME customer_lroot_password2 TYPE LABEL DEFAULT "Again" POSITION 26 16 16 }
ZONE { NAME customer_root_password2 POSITION 44 16 20 INVIS }
POINT { NAME customer_p1 POSITION 2 3 }
POINT { NAME customer_p2 POSITION 24 19 }
POINT { NAME customer_p3 POSITION 2 24 }
POINT { NAME customer_p4 POSITION 66 28 }
NB_SPECIAL_OBJECTS 2
SPEC_OBJ {
  NAME customer_sel1
  TYPE SELLIST
  LIST customer_sel1_lst
  DOT1 customer_p1
  DOT2 customer_p2
}
SPEC_OBJ {
  NAME customer_histo
  TYPE SELLIST
  LIST customer_histolst
  DOT1 customer_p3
  DOT2 customer_p4
}
SCREEN {
  NAME customer_win
  POSITION 4 4 71 33
  TITLE "Customers"
  WINPROC customer_win_proc
  TEXT 0 26 3 "Name"
  TEXT 0 26 5 "Port"
  TEXT 0 26 7 "Directory"
  ZONE customer_name
  ZONE customer_portnum
  ZONE customer_vuskdir
  ZONE customer_luser_password
  ZONE customer_user_password
  ZONE customer_luser_password2
  ZONE customer_user_password2
  ZONE customer_lroot_password
  ZONE customer_root_password
  ZONE customer_lroot_password2
  ZONE customer_root_password2
  BUTTON customer_new
  BUTTON customer_delete
  SPEC_OBJ customer_sel1
  SPEC_OBJ customer_histo
}
# ---- The backup's operation list bkpop_win.
LIST {
  NAME bkpop_oplst
  PROPERTY MAINPROP ALFA "NAME"
}
POINT { NAME bkpop_p1 POSITION 1 3 }
POINT { NAME bkpop_p2 POSITION 70 18 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME bkpop_op TYPE SELLIST LIST bkpop_oplst DOT1 bkpop_p1 DOT2 bkpop_p2 }
SCREEN {
  NAME bkpop_win
  POSITION 6 12 77 31
  TITLE "Backup operations"
  WINPROC bkpop_win_proc
  SPEC_OBJ bkpop_op
}

# ---- The start-restore screen strst_win, the restore options rstopt_win and the redirection rstredir_win.
LIST {
  NAME $strst_list
  PROPERTY MAINPROP ALFA "FULLNAME"
}
LIST { NAME $strst_optlist }
LIST { NAME rstredir_from_list }
LIST { NAME rstredir_to_list }
ZONE { NAME strst_zr1 POSITION 14 3 50 }
ZONE { NAME strst_zr2 POSITION 14 5 50 }
MENU {
  NAME strst_menu
  ITEM { NAME strst_add_item LABEL "&Add a path" FUNCTION strst_creat }
  ITEM { NAME strst_mod_item LABEL "&Modify the path" FUNCTION strst_modify }
  ITEM { NAME strst_del_item LABEL "&Remove the path" FUNCTION strst_delete }
  ITEM { NAME strst_delall_item LABEL "Remove a&ll" FUNCTION strst_delete_all }
  ITEM { NAME strst_info_item LABEL "&History of the path" FUNCTION strst_info }
  ITEM { NAME strst_opt_item LABEL "&Options" FUNCTION strst_option }
  ITEM { NAME strst_redir_item LABEL "Re&direction" FUNCTION userfunc PARAM "open_screen rstredir_win" }
  ITEM { NAME strst_search_item LABEL "&Search" FUNCTION strst_search }
  ITEM { NAME strst_browse_item LABEL "&Browse the backups" FUNCTION userfunc PARAM "start_dbnavsc restore" }
  ITEM { NAME strst_ok_item LABEL "&Tapes needed" FUNCTION ok }
}
LIST {
  NAME strst_local_lst
  ITEM { PROPERTY MENU_ITEM ALFA "strst_add_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "strst_mod_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "strst_del_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "strst_delall_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "strst_info_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "strst_opt_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "strst_redir_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "strst_search_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "strst_browse_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "strst_ok_item" }
}
BUTTON { NAME strst_add LABEL "&Add" POSITION 1 22 12 PARAM strst_add_item }
BUTTON { NAME strst_mod LABEL "&Modify" POSITION 14 22 12 PARAM strst_mod_item }
BUTTON { NAME strst_del LABEL "&Remove" POSITION 27 22 12 PARAM strst_del_item }
BUTTON { NAME strst_opt LABEL "&Options" POSITION 40 22 12 PARAM strst_opt_item }
BUTTON { NAME strst_ok LABEL "&Tapes" POSITION 53 22 12 PARAM strst_ok_item }
POINT { NAME strst_p1 POSITION 1 7 }
POINT { NAME strst_p2 POSITION 70 20 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME strst_sel1 TYPE SELLIST LIST $strst_list DOT1 strst_p1 DOT2 strst_p2 }
SCREEN {
  NAME strst_win
  POSITION 4 12 75 36
  TITLE "Start a restore"
  WINPROC strst_win_proc
  TOOLBAR strst_local_lst
  TEXT 0 1 3 "Source"
  TEXT 0 1 5 "Destination"
  ZONE strst_zr1
  ZONE strst_zr2
  SPEC_OBJ strst_sel1
  BUTTON strst_add
  BUTTON strst_mod
  BUTTON strst_del
  BUTTON strst_opt
  BUTTON strst_ok
}
BUTTON { NAME rstopt_btime TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Restore the &times" POSITION 2 3 30 }
BUTTON { NAME rstopt_bperm TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Restore the &permissions" POSITION 2 5 30 }
BUTTON { NAME rstopt_buser1 TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "Owners by &name" FAMILY rstopt_owners POSITION 2 7 30 }
BUTTON { NAME rstopt_buser2 TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "Owners by n&umber" FAMILY rstopt_owners POSITION 34 7 30 }
BUTTON { NAME rstopt_bchktime TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "&Keep newer files" POSITION 2 9 30 }
BUTTON { NAME rstopt_bexist TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Replace &existing files" POSITION 34 9 30 }
BUTTON { NAME rstopt_bposixacl TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "POSIX &ACL" POSITION 2 11 30 }
BUTTON { NAME rstopt_btype1 TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "&Restore" FAMILY rstopt_types POSITION 2 13 30 }
BUTTON { NAME rstopt_btype2 TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "&Verify" FAMILY rstopt_types POSITION 34 13 30 }
BUTTON { NAME rstopt_bveriflvl1 TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "First &level" FAMILY rstopt_levels POSITION 34 15 14 }
BUTTON { NAME rstopt_bveriflvl2 TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "&Second level" FAMILY rstopt_levels POSITION 50 15 14 }
# OK stores the options for the next restore; Cancel (or Escape) leaves them as they were.
MENU {
  NAME rstopt_menu
  ITEM { NAME rstopt_ok_item LABEL "&OK" FUNCTION ok }
  ITEM { NAME rstopt_cancel_item LABEL "&Cancel" FUNCTION abort }
}
LIST {
  NAME rstopt_local_lst
  ITEM { PROPERTY MENU_ITEM ALFA "rstopt_ok_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "rstopt_cancel_item" }
}
BUTTON { NAME rstopt_ok LABEL "&OK" POSITION 2 18 12 PARAM rstopt_ok_item }
BUTTON { NAME rstopt_cancel LABEL "&Cancel" POSITION 16 18 12 PARAM rstopt_cancel_item }
SCREEN {
  NAME rstopt_win
  POSITION 8 12 73 32
  TITLE "Restore options"
  WINPROC rstopt_win_proc
  TOOLBAR rstopt_local_lst
  BUTTON rstopt_btime
  BUTTON rstopt_bperm
  BUTTON rstopt_buser1
  BUTTON rstopt_buser2
  BUTTON rstopt_bchktime
  BUTTON rstopt_bexist
  BUTTON rstopt_bposixacl
  BUTTON rstopt_btype1
  BUTTON rstopt_btype2
  BUTTON rstopt_bveriflvl1
  BUTTON rstopt_bveriflvl2
  BUTTON rstopt_ok
  BUTTON rstopt_cancel
}
ZONE { NAME rstredir_from_lst TYPE XZINLIST POSITION 14 3 50 PARAM "rstredir_from_list:FULLNAME:FULLNAME" }
ZONE { NAME rstredir_to_lst TYPE XZINLIST POSITION 14 5 50 PARAM "rstredir_to_list:FULLNAME:FULLNAME" }
MENU {
  NAME rstredir_menu
  ITEM { NAME rstredir_src_item LABEL "Browse the &source" FUNCTION start_nav_src }
  ITEM { NAME rstredir_dst_item LABEL "Browse the &destination" FUNCTION start_nav_dst }
}
LIST {
  NAME rstredir_local_lst
  ITEM { PROPERTY MENU_ITEM ALFA "rstredir_src_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "rstredir_dst_item" }
}
SCREEN {
  NAME rstredir_win
  POSITION 8 12 73 19
  TITLE "Redirection"
  WINPROC rstredir_win_proc
  TOOLBAR rstredir_local_lst
  TEXT 0 1 3 "Source"
  TEXT 0 1 5 "Destination"
  ZONE rstredir_from_lst
  ZONE rstredir_to_lst
}

# ---- The restore from tape rstape_win, its history window and the file list rstfile_win.
LIST {
  NAME rstape_sel1_lst
  PROPERTY MAINPROP ALFA "LABEL"
  PROPERTY MODE ALFA "3"
  PROPERTY NOSORT ALFA "1"
}
LIST { NAME rstapehst_histolst }
LIST {
  NAME rstfile_ed1_lst
  PROPERTY PROP_EDIT ALFA "NAME"
}
MENU {
  NAME rstape_menu
  ITEM { NAME rstape_refresh_item LABEL "&Refresh" FUNCTION rstape_refresh }
  ITEM { NAME rstape_all_item LABEL "Select &all" FUNCTION rstape_selectall }
  ITEM { NAME rstape_none_item LABEL "&Deselect all" FUNCTION rstape_deselectall }
  ITEM { NAME rstape_files_item LABEL "&Files to read" FUNCTION rstape_info }
  ITEM { NAME rstape_launch_item LABEL "&Start the restore" FUNCTION launch_restore }
  ITEM { NAME rstape_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen rstapehst_win" }
}
LIST {
  NAME rstape_local_lst
  ITEM { PROPERTY MENU_ITEM ALFA "rstape_refresh_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "rstape_all_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "rstape_none_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "rstape_files_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "rstape_launch_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "rstape_hist_item" }
}
BUTTON { NAME rstape_refresh LABEL "&Refresh" POSITION 1 16 12 PARAM rstape_refresh_item }
BUTTON { NAME rstape_files LABEL "&Files" POSITION 14 16 12 PARAM rstape_files_item }
BUTTON { NAME rstape_launch LABEL "&Start" POSITION 27 16 12 PARAM rstape_launch_item }
BUTTON { NAME rstape_histo LABEL "Status: " POSITION 1 18 58 PARAM rstape_hist_item }
POINT { NAME rstape_p1 POSITION 1 3 }
POINT { NAME rstape_p2 POSITION 58 14 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME rstape_sel1 TYPE SELLIST LIST rstape_sel1_lst DOT1 rstape_p1 DOT2 rstape_p2 }
SCREEN {
  NAME rstape_win
  POSITION 6 6 66 26
  TITLE "Tapes to restore from"
  WINPROC rstape_win_proc
  TOOLBAR rstape_local_lst
  SPEC_OBJ rstape_sel1
  BUTTON rstape_refresh
  BUTTON rstape_files
  BUTTON rstape_launch
  BUTTON rstape_histo
}
POINT { NAME rstapehst_p1 POSITION 1 3 }
POINT { NAME rstapehst_p2 POSITION 58 16 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME rstapehst_histo TYPE SELLIST LIST rstapehst_histolst DOT1 rstapehst_p1 DOT2 rstapehst_p2 }
SCREEN {
  NAME rstapehst_win
  POSITION 8 8 67 25
  TITLE "Tapes to restore from: messages"
  WINPROC rstapehst_win_proc
  SPEC_OBJ rstapehst_histo
}
POINT { NAME rstfile_p1 POSITION 1 3 }
POINT { NAME rstfile_p2 POSITION 68 20 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME rstfile_ed1 TYPE EDITOR CLIST rstfile_ed1_lst DOT1 rstfile_p1 DOT2 rstfile_p2 }
SCREEN {
  NAME rstfile_win
  POSITION 10 12 79 33
  TITLE "Files to read"
  WINPROC rstfile_win_proc
  SPEC_OBJ rstfile_ed1
}

# ---- The restore monitor rst_rstwin, its history window, and the drive choice rstdrv_win.
LIST { NAME rst_drv_lst }
LIST { NAME rst_sel1_lst }
LIST { NAME rsthst_histolst }
# The same scale as the backup monitor's gauge, of the same size.
LIST {
  NAME rst_mx_lst
  PROPERTY CURVE_PERCENT_X1 ALFA "18"
  PROPERTY CURVE_PERCENT_X2 ALFA "82"
  PROPERTY CURVE_PERCENT_Y1 ALFA "26"
  PROPERTY CURVE_PERCENT_Y2 ALFA "38"
  PROPERTY GRAD_PER_THICK ALFA "4"
  PROPERTY END_METRIX ALFA "150"
  PROPERTY METRIX_INC ALFA "30"
  PROPERTY METRIX_INTERVAL ALFA "3"
}
LIST {
  NAME rstdrv_sel1_lst
  PROPERTY MAINPROP ALFA "NAME"
}
LIST { NAME rstdrvhst_histolst }
ZONE { NAME rst_zl1 TYPE LABEL POSITION 12 3 20 }
ZONE { NAME rst_zl8 TYPE LABEL POSITION 46 3 14 }
ZONE { NAME rst_zl5 TYPE LABEL POSITION 46 5 14 }
ZONE { NAME rst_zl6 TYPE LABEL POSITION 46 7 14 }
ZONE { NAME rst_zl7 TYPE LABEL POSITION 46 9 20 }
ZONE { NAME rst_fzl1 TYPE LABEL POSITION 12 11 8 }
ZONE { NAME rst_sl5 TYPE LABEL POSITION 46 11 18 }
ZONE { NAME rst_sel_drv TYPE XZINLIST POSITION 12 13 20 PARAM "rst_drv_lst:NAME:NUM" }
BUTTON { NAME rst_f1bt LABEL "1" POSITION 1 17 3 }
ZONE { NAME rst_f1zl0 TYPE LABEL POSITION 5 17 4 }
ZONE { NAME rst_f1zl1 TYPE LABEL POSITION 10 17 14 }
ZONE { NAME rst_f1zl2 TYPE LABEL POSITION 25 17 4 }
ZONE { NAME rst_f1zl3 TYPE LABEL POSITION 30 17 8 }
ZONE { NAME rst_f1zl4 TYPE LABEL POSITION 39 17 24 }
BUTTON { NAME rst_f2bt LABEL "2" POSITION 1 19 3 }
ZONE { NAME rst_f2zl0 TYPE LABEL POSITION 5 19 4 }
ZONE { NAME rst_f2zl1 TYPE LABEL POSITION 10 19 14 }
ZONE { NAME rst_f2zl2 TYPE LABEL POSITION 25 19 4 }
ZONE { NAME rst_f2zl3 TYPE LABEL POSITION 30 19 8 }
ZONE { NAME rst_f2zl4 TYPE LABEL POSITION 39 19 24 }
BUTTON { NAME rst_f3bt LABEL "3" POSITION 1 21 3 }
ZONE { NAME rst_f3zl0 TYPE LABEL POSITION 5 21 4 }
ZONE { NAME rst_f3zl1 TYPE LABEL POSITION 10 21 14 }
ZONE { NAME rst_f3zl2 TYPE LABEL POSITION 25 21 4 }
ZONE { NAME rst_f3zl3 TYPE LABEL POSITION 30 21 8 }
ZONE { NAME rst_f3zl4 TYPE LABEL POSITION 39 21 24 }
BUTTON { NAME rst_f4bt LABEL "4" POSITION 1 23 3 }
ZONE { NAME rst_f4zl0 TYPE LABEL POSITION 5 23 4 }
ZONE { NAME rst_f4zl1 TYPE LABEL POSITION 10 23 14 }
ZONE { NAME rst_f4zl2 TYPE LABEL POSITION 25 23 4 }
ZONE { NAME rst_f4zl3 TYPE LABEL POSITION 30 23 8 }
ZONE { NAME rst_f4zl4 TYPE LABEL POSITION 39 23 24 }
BUTTON { NAME rst_f5bt LABEL "5" POSITION 1 25 3 }
ZONE { NAME rst_f5zl0 TYPE LABEL POSITION 5 25 4 }
ZONE { NAME rst_f5zl1 TYPE LABEL POSITION 10 25 14 }
ZONE { NAME rst_f5zl2 TYPE LABEL POSITION 25 25 4 }
ZONE { NAME rst_f5zl3 TYPE LABEL POSITION 30 25 8 }
ZONE { NAME rst_f5zl4 TYPE LABEL POSITION 39 25 24 }
BUTTON { NAME rst_drvbt LABEL "&Answer" POSITION 46 11 12 }
BUTTON { NAME rst_bt2 LABEL "Mode" POSITION 34 13 12 }
BUTTON { NAME rst_bt3 LABEL "Unit" POSITION 48 13 12 }
BUTTON { NAME rst_histo LABEL "Status: " POSITION 1 34 64 PARAM rst_hist_item }
MENU {
  NAME rst_menu
  ITEM { NAME rst_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen rsthst_win" }
  ITEM { NAME rst_abort_item LABEL "A&bort the restore" FUNCTION rst_stop }
}
LIST {
  NAME rst_toolbar
  ITEM { PROPERTY MENU_ITEM ALFA "rst_hist_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "rst_abort_item" }
}
MENU {
  NAME rst_vrf_menu
  ITEM { NAME rst_vhist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen rsthst_win" }
  ITEM { NAME rst_vabort_item LABEL "A&bort the verification" FUNCTION rst_stop }
}
LIST {
  NAME rst_toolbar_vrf
  ITEM { PROPERTY MENU_ITEM ALFA "rst_vhist_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "rst_vabort_item" }
}
POINT { NAME rst_pt1 POSITION 67 3 }
POINT { NAME rst_pt2 POSITION 88 26 }
POINT { NAME rst_csb_p1 POSITION 1 30 }
POINT { NAME rst_csb_p2 POSITION 44 32 }
POINT { NAME rst_fsb_p1 POSITION 64 17 }
POINT { NAME rst_fsb_p2 POSITION 66 27 }
NB_SPECIAL_OBJECTS 2
SPEC_OBJ { NAME rst_csb TYPE SCROLLBAR DOT1 rst_csb_p1 DOT2 rst_csb_p2 }
SPEC_OBJ { NAME rst_fsb TYPE SCROLLBAR DOT1 rst_fsb_p1 DOT2 rst_fsb_p2 }
SCREEN {
  NAME rst_rstwin
  POSITION 2 12 91 48
  TITLE "Restore"
  WINPROC rst_rstwin_proc
  TOOLBAR rst_toolbar
  TEXT 0 1 3 "Server"
  TEXT 0 1 11 "Flows"
  TEXT 0 34 3 "Time"
  TEXT 0 34 5 "Instant"
  TEXT 0 34 7 "Average"
  TEXT 0 1 13 "Drive"
  TEXT 0 1 28 "Cruise speed (MB/min)"
  ZONE rst_zl1
  ZONE rst_zl8
  ZONE rst_zl5
  ZONE rst_zl6
  ZONE rst_zl7
  ZONE rst_fzl1
  ZONE rst_sl5
  ZONE rst_sel_drv
  BUTTON rst_f1bt
  ZONE rst_f1zl0
  ZONE rst_f1zl1
  ZONE rst_f1zl2
  ZONE rst_f1zl3
  ZONE rst_f1zl4
  BUTTON rst_f2bt
  ZONE rst_f2zl0
  ZONE rst_f2zl1
  ZONE rst_f2zl2
  ZONE rst_f2zl3
  ZONE rst_f2zl4
  BUTTON rst_f3bt
  ZONE rst_f3zl0
  ZONE rst_f3zl1
  ZONE rst_f3zl2
  ZONE rst_f3zl3
  ZONE rst_f3zl4
  BUTTON rst_f4bt
  ZONE rst_f4zl0
  ZONE rst_f4zl1
  ZONE rst_f4zl2
  ZONE rst_f4zl3
  ZONE rst_f4zl4
  BUTTON rst_f5bt
  ZONE rst_f5zl0
  ZONE rst_f5zl1
  ZONE rst_f5zl2
  ZONE rst_f5zl3
  ZONE rst_f5zl4
  BUTTON rst_drvbt
  BUTTON rst_bt2
  BUTTON rst_bt3
  BUTTON rst_histo
  POINT rst_pt1
  POINT rst_pt2
  SPEC_OBJ rst_csb
  SPEC_OBJ rst_fsb
}
POINT { NAME rsthst_p1 POSITION 1 3 }
POINT { NAME rsthst_p2 POSITION 58 16 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME rsthst_histo TYPE SELLIST LIST rsthst_histolst DOT1 rsthst_p1 DOT2 rsthst_p2 }
SCREEN {
  NAME rsthst_win
  POSITION 8 8 67 25
  TITLE "Restore monitor: messages"
  WINPROC rsthst_win_proc
  SPEC_OBJ rsthst_histo
}
MENU {
  NAME rstdrv_menu
  ITEM { NAME rstdrv_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen rstdrvhst_win" }
}
LIST {
  NAME rstdrv_local_lst
  ITEM { PROPERTY MENU_ITEM ALFA "rstdrv_hist_item" }
}
BUTTON { NAME rstdrv_histo LABEL "Status: " POSITION 1 16 46 PARAM rstdrv_hist_item }
POINT { NAME rstdrv_p1 POSITION 1 3 }
POINT { NAME rstdrv_p2 POSITION 46 14 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME rstdrv_sel1 TYPE SELLIST LIST rstdrv_sel1_lst DOT1 rstdrv_p1 DOT2 rstdrv_p2 }
SCREEN {
  NAME rstdrv_win
  POSITION 10 8 58 26
  TITLE "Drives"
  WINPROC rstdrv_win_proc
  TOOLBAR rstdrv_local_lst
  SPEC_OBJ rstdrv_sel1
  BUTTON rstdrv_histo
}
POINT { NAME rstdrvhst_p1 POSITION 1 3 }
POINT { NAME rstdrvhst_p2 POSITION 58 16 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME rstdrvhst_histo TYPE SELLIST LIST rstdrvhst_histolst DOT1 rstdrvhst_p1 DOT2 rstdrvhst_p2 }
SCREEN {
  NAME rstdrvhst_win
  POSITION 12 10 71 27
  TITLE "Drives: messages"
  WINPROC rstdrvhst_win_proc
  SPEC_OBJ rstdrvhst_histo
}

# ---- The element history cpt_cptwin.
LIST {
  NAME cpt_cptlst
  PROPERTY MAINPROP ALFA "DISP_BKDATE"
  PROPERTY KEEP_SELECT ALFA "1"
  PROPERTY NOSORT ALFA "1"
}
ZONE { NAME cpt_sl1 TYPE LABEL DEFAULT "Name:" POSITION 34 3 16 }
ZONE { NAME cpt_zl1 TYPE LABEL POSITION 51 3 30 }
ZONE { NAME cpt_sl2 TYPE LABEL DEFAULT "Type:" POSITION 34 5 16 }
ZONE { NAME cpt_zl2 TYPE LABEL POSITION 51 5 30 }
ZONE { NAME cpt_sl3 TYPE LABEL DEFAULT "Size:" POSITION 34 7 16 }
ZONE { NAME cpt_zl3 TYPE LABEL POSITION 51 7 30 }
ZONE { NAME cpt_sl4 TYPE LABEL DEFAULT "Modified:" POSITION 34 9 16 }
ZONE { NAME cpt_zl4 TYPE LABEL POSITION 51 9 30 }
ZONE { NAME cpt_sl5 TYPE LABEL DEFAULT "Tape:" POSITION 34 11 16 }
ZONE { NAME cpt_zl5 TYPE LABEL POSITION 51 11 30 }
ZONE { NAME cpt_sl6 TYPE LABEL DEFAULT "First segment:" POSITION 34 13 16 }
ZONE { NAME cpt_zl6 TYPE LABEL POSITION 51 13 30 }
ZONE { NAME cpt_sl7 TYPE LABEL DEFAULT "Last segment:" POSITION 34 15 16 }
ZONE { NAME cpt_zl7 TYPE LABEL POSITION 51 15 30 }
ZONE { NAME cpt_sl8 TYPE LABEL DEFAULT "Tape 2:" POSITION 34 17 16 }
ZONE { NAME cpt_zl8 TYPE LABEL POSITION 51 17 30 }
ZONE { NAME cpt_sl9 TYPE LABEL DEFAULT "First segment:" POSITION 34 19 16 }
ZONE { NAME cpt_zl9 TYPE LABEL POSITION 51 19 30 }
ZONE { NAME cpt_sl10 TYPE LABEL DEFAULT "Last segment:" POSITION 34 21 16 }
ZONE { NAME cpt_zl10 TYPE LABEL POSITION 51 21 30 }
ZONE { NAME cpt_sl11 TYPE LABEL DEFAULT "Tape 3:" POSITION 34 23 16 }
ZONE { NAME cpt_zl11 TYPE LABEL POSITION 51 23 30 }
ZONE { NAME cpt_sl12 TYPE LABEL DEFAULT "First segment:" POSITION 34 25 16 }
ZONE { NAME cpt_zl12 TYPE LABEL POSITION 51 25 30 }
ZONE { NAME cpt_sl13 TYPE LABEL DEFAULT "Last segment:" POSITION 34 27 16 }
ZONE { NAME cpt_zl13 TYPE LABEL POSITION 51 27 30 }
POINT { NAME cpt_p1 POSITION 1 5 }
POINT { NAME cpt_p2 POSITION 32 28 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME cpt_sel1 TYPE SELLIST LIST cpt_cptlst DOT1 cpt_p1 DOT2 cpt_p2 }
SCREEN {
  NAME cpt_cptwin
  POSITION 4 12 86 41
  TITLE "History"
  WINPROC cpt_cptwin_proc
  SPEC_OBJ cpt_sel1
  ZONE cpt_sl1
  ZONE cpt_zl1
  ZONE cpt_sl2
  ZONE cpt_zl2
  ZONE cpt_sl3
  ZONE cpt_zl3
  ZONE cpt_sl4
  ZONE cpt_zl4
  ZONE cpt_sl5
  ZONE cpt_zl5
  ZONE cpt_sl6
  ZONE cpt_zl6
  ZONE cpt_sl7
  ZONE cpt_zl7
  ZONE cpt_sl8
  ZONE cpt_zl8
  ZONE cpt_sl9
  ZONE cpt_zl9
  ZONE cpt_sl10
  ZONE cpt_zl10
  ZONE cpt_sl11
  ZONE cpt_zl11
  ZONE cpt_sl12
  ZONE cpt_zl12
  ZONE cpt_sl13
  ZONE cpt_zl13
}
# ---- Periodic schedules: the list, creation, general information, levels, each
# level's configuration, advanced settings, free parameters, recurrence rule,
# exception dates and the calendar of scheduled runs (log module 1425).
LIST { NAME per_list }
LIST {
  NAME perone_sel1_lst
  PROPERTY NOSORT ALFA "1"
}
LIST {
  NAME perone_usrlist
  PROPERTY NOT_EXACT ALFA "1"
}
LIST { NAME perconf_spklist }
LIST { NAME perconf_poollist }
LIST { NAME perconf_drklist }
LIST {
  NAME perconf_flowslist
  PROPERTY NOSORT ALFA "1"
}
LIST {
  NAME perconf_typelist
  PROPERTY NOSORT ALFA "1"
  ITEM { PROPERTY NAME ALFA "TOTAL" }
  ITEM { PROPERTY NAME ALFA "INCREMENTAL" }
  ITEM { PROPERTY NAME ALFA "DIFFERENTIAL" }
  ITEM { PROPERTY NAME ALFA "ARCHIVE" }
}
# The base of an incremental or differential level: the periodic's own backups by
# default, or a name typed.
LIST {
  NAME perconf_baselist
  PROPERTY NOT_EXACT ALFA "1"
  ITEM { PROPERTY NAME ALFA "LAST" }
}
LIST {
  NAME perconf_newtapelist
  PROPERTY NOSORT ALFA "1"
  ITEM { PROPERTY NAME ALFA "NO" }
  ITEM { PROPERTY NAME ALFA "YES" }
}
LIST {
  NAME perconf_unitlist
  PROPERTY NOSORT ALFA "1"
  ITEM { PROPERTY NAME ALFA "Days" PROPERTY UNAME ALFA "D" }
  ITEM { PROPERTY NAME ALFA "Weeks" PROPERTY UNAME ALFA "W" }
  ITEM { PROPERTY NAME ALFA "Months" PROPERTY UNAME ALFA "M" }
  ITEM { PROPERTY NAME ALFA "Years" PROPERTY UNAME ALFA "Y" }
}
LIST {
  NAME peradv_param_sel1_lst
  PROPERTY FORMAT_RULE ALFA "............................................T......................................................"
}
LIST { NAME perfile_list }
LIST {
  NAME perper_exc_slist_lst
  PROPERTY NOSORT ALFA "1"
}
LIST {
  NAME perallcal_bkp_list
  PROPERTY NOSORT ALFA "1"
}
LIST {
  NAME perper_nwdaylist
  PROPERTY NOSORT ALFA "1"
  ITEM { PROPERTY NAME ALFA "1" }
  ITEM { PROPERTY NAME ALFA "2" }
  ITEM { PROPERTY NAME ALFA "3" }
  ITEM { PROPERTY NAME ALFA "4" }
  ITEM { PROPERTY NAME ALFA "5" }
}
LIST {
  NAME perper_wdaylist
  PROPERTY NOSORT ALFA "1"

  ITEM { PROPERTY NAME ALFA "Monday" PROPERTY UNAME ALFA "MO" }
  ITEM { PROPERTY NAME ALFA "Tuesday" PROPERTY UNAME ALFA "TU" }
  ITEM { PROPERTY NAME ALFA "Wednesday" PROPERTY UNAME ALFA "WE" }
  ITEM { PROPERTY NAME ALFA "Thursday" PROPERTY UNAME ALFA "TH" }
  ITEM { PROPERTY NAME ALFA "Friday" PROPERTY UNAME ALFA "FR" }
  ITEM { PROPERTY NAME ALFA "Saturday" PROPERTY UNAME ALFA "SA" }
  ITEM { PROPERTY NAME ALFA "Sunday" PROPERTY UNAME ALFA "SU" }
}
LIST {
  NAME perper_ymonthlist
  PROPERTY NOSORT ALFA "1"
  ITEM { PROPERTY NAME ALFA "January" PROPERTY UNAME ALFA "1" }
  ITEM { PROPERTY NAME ALFA "February" PROPERTY UNAME ALFA "2" }
  ITEM { PROPERTY NAME ALFA "March" PROPERTY UNAME ALFA "3" }
  ITEM { PROPERTY NAME ALFA "April" PROPERTY UNAME ALFA "4" }
  ITEM { PROPERTY NAME ALFA "May" PROPERTY UNAME ALFA "5" }
  ITEM { PROPERTY NAME ALFA "June" PROPERTY UNAME ALFA "6" }
  ITEM { PROPERTY NAME ALFA "July" PROPERTY UNAME ALFA "7" }
  ITEM { PROPERTY NAME ALFA "August" PROPERTY UNAME ALFA "8" }
  ITEM { PROPERTY NAME ALFA "September" PROPERTY UNAME ALFA "9" }
  ITEM { PROPERTY NAME ALFA "October" PROPERTY UNAME ALFA "10" }
  ITEM { PROPERTY NAME ALFA "November" PROPERTY UNAME ALFA "11" }
  ITEM { PROPERTY NAME ALFA "December" PROPERTY UNAME ALFA "12" }
}
LIST {
  NAME perper_ymdaylist
  PROPERTY NOSORT ALFA "1"
  ITEM { PROPERTY NAME ALFA "1" }
  ITEM { PROPERTY NAME ALFA "2" }
  ITEM { PROPERTY NAME ALFA "3" }
  ITEM { PROPERTY NAME ALFA "4" }
  ITEM { PROPERTY NAME ALFA "5" }
  ITEM { PROPERTY NAME ALFA "6" }
  ITEM { PROPERTY NAME ALFA "7" }
  ITEM { PROPERTY NAME ALFA "8" }
  ITEM { PROPERTY NAME ALFA "9" }
  ITEM { PROPERTY NAME ALFA "10" }
  ITEM { PROPERTY NAME ALFA "11" }
  ITEM { PROPERTY NAME ALFA "12" }
  ITEM { PROPERTY NAME ALFA "13" }
  ITEM { PROPERTY NAME ALFA "14" }
  ITEM { PROPERTY NAME ALFA "15" }
  ITEM { PROPERTY NAME ALFA "16" }
  ITEM { PROPERTY NAME ALFA "17" }
  ITEM { PROPERTY NAME ALFA "18" }
  ITEM { PROPERTY NAME ALFA "19" }
  ITEM { PROPERTY NAME ALFA "20" }
  ITEM { PROPERTY NAME ALFA "21" }
  ITEM { PROPERTY NAME ALFA "22" }
  ITEM { PROPERTY NAME ALFA "23" }
  ITEM { PROPERTY NAME ALFA "24" }
  ITEM { PROPERTY NAME ALFA "25" }
  ITEM { PROPERTY NAME ALFA "26" }
  ITEM { PROPERTY NAME ALFA "27" }
  ITEM { PROPERTY NAME ALFA "28" }
  ITEM { PROPERTY NAME ALFA "29" }
  ITEM { PROPERTY NAME ALFA "30" }
  ITEM { PROPERTY NAME ALFA "31" }
}
LIST {
  NAME per_cal_months
  PROPERTY NOSORT ALFA "1"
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
  NAME per_cal_years
  PROPERTY NOSORT ALFA "1"
  ITEM { PROPERTY NAME ALFA "2000" PROPERTY UNAME ALFA "2000" }
  ITEM { PROPERTY NAME ALFA "2001" PROPERTY UNAME ALFA "2001" }
  ITEM { PROPERTY NAME ALFA "2002" PROPERTY UNAME ALFA "2002" }
  ITEM { PROPERTY NAME ALFA "2003" PROPERTY UNAME ALFA "2003" }
  ITEM { PROPERTY NAME ALFA "2004" PROPERTY UNAME ALFA "2004" }
  ITEM { PROPERTY NAME ALFA "2005" PROPERTY UNAME ALFA "2005" }
  ITEM { PROPERTY NAME ALFA "2006" PROPERTY UNAME ALFA "2006" }
  ITEM { PROPERTY NAME ALFA "2007" PROPERTY UNAME ALFA "2007" }
  ITEM { PROPERTY NAME ALFA "2008" PROPERTY UNAME ALFA "2008" }
  ITEM { PROPERTY NAME ALFA "2009" PROPERTY UNAME ALFA "2009" }
  ITEM { PROPERTY NAME ALFA "2010" PROPERTY UNAME ALFA "2010" }
  ITEM { PROPERTY NAME ALFA "2011" PROPERTY UNAME ALFA "2011" }
  ITEM { PROPERTY NAME ALFA "2012" PROPERTY UNAME ALFA "2012" }
  ITEM { PROPERTY NAME ALFA "2013" PROPERTY UNAME ALFA "2013" }
  ITEM { PROPERTY NAME ALFA "2014" PROPERTY UNAME ALFA "2014" }
  ITEM { PROPERTY NAME ALFA "2015" PROPERTY UNAME ALFA "2015" }
  ITEM { PROPERTY NAME ALFA "2016" PROPERTY UNAME ALFA "2016" }
  ITEM { PROPERTY NAME ALFA "2017" PROPERTY UNAME ALFA "2017" }
  ITEM { PROPERTY NAME ALFA "2018" PROPERTY UNAME ALFA "2018" }
  ITEM { PROPERTY NAME ALFA "2019" PROPERTY UNAME ALFA "2019" }
  ITEM { PROPERTY NAME ALFA "2020" PROPERTY UNAME ALFA "2020" }
  ITEM { PROPERTY NAME ALFA "2021" PROPERTY UNAME ALFA "2021" }
  ITEM { PROPERTY NAME ALFA "2022" PROPERTY UNAME ALFA "2022" }
  ITEM { PROPERTY NAME ALFA "2023" PROPERTY UNAME ALFA "2023" }
  ITEM { PROPERTY NAME ALFA "2024" PROPERTY UNAME ALFA "2024" }
  ITEM { PROPERTY NAME ALFA "2025" PROPERTY UNAME ALFA "2025" }
  ITEM { PROPERTY NAME ALFA "2026" PROPERTY UNAME ALFA "2026" }
  ITEM { PROPERTY NAME ALFA "2027" PROPERTY UNAME ALFA "2027" }
  ITEM { PROPERTY NAME ALFA "2028" PROPERTY UNAME ALFA "2028" }
  ITEM { PROPERTY NAME ALFA "2029" PROPERTY UNAME ALFA "2029" }
  ITEM { PROPERTY NAME ALFA "2030" PROPERTY UNAME ALFA "2030" }
  ITEM { PROPERTY NAME ALFA "2031" PROPERTY UNAME ALFA "2031" }
  ITEM { PROPERTY NAME ALFA "2032" PROPERTY UNAME ALFA "2032" }
  ITEM { PROPERTY NAME ALFA "2033" PROPERTY UNAME ALFA "2033" }
  ITEM { PROPERTY NAME ALFA "2034" PROPERTY UNAME ALFA "2034" }
  ITEM { PROPERTY NAME ALFA "2035" PROPERTY UNAME ALFA "2035" }
  ITEM { PROPERTY NAME ALFA "2036" PROPERTY UNAME ALFA "2036" }
  ITEM { PROPERTY NAME ALFA "2037" PROPERTY UNAME ALFA "2037" }
}
LIST {
  NAME perper_cal_lst
  PROPERTY MAINPROP ALFA "NAME"
  PROPERTY MONTHLIST ALFA "per_cal_months"
  PROPERTY YEARLIST ALFA "per_cal_years"
  PROPERTY ONESELECTION ALFA "1"
  PROPERTY GUI_ICON_SELECT ALFA "cal_sel.rgb"
  PROPERTY GUI_ICON_UNSELECT ALFA "cal_unsel.rgb"
  PROPERTY GUI_ICON_DUMMY ALFA "cal_empty.rgb"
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
LIST {
  NAME perper_exc_lst
  PROPERTY MAINPROP ALFA "NAME"
  PROPERTY MONTHLIST ALFA "per_cal_months"
  PROPERTY YEARLIST ALFA "per_cal_years"
  PROPERTY GUI_ICON_SELECT ALFA "cal_sel.rgb"
  PROPERTY GUI_ICON_UNSELECT ALFA "cal_unsel.rgb"
  PROPERTY GUI_ICON_DUMMY ALFA "cal_empty.rgb"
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
LIST {
  NAME perallcal_cal_lst
  PROPERTY MAINPROP ALFA "NAME"
  PROPERTY MONTHLIST ALFA "per_cal_months"
  PROPERTY YEARLIST ALFA "per_cal_years"
  PROPERTY NOSELECTION ALFA "1"
  PROPERTY GUI_ICON_SELECT ALFA "cal_sel.rgb"
  PROPERTY GUI_ICON_UNSELECT ALFA "cal_unsel.rgb"
  PROPERTY GUI_ICON_DUMMY ALFA "cal_empty.rgb"
  PROPERTY GUI_ICON_TYPE1 ALFA "cal_type1.rgb"
  PROPERTY GUI_ICON_TYPE2 ALFA "cal_type2.rgb"
  PROPERTY GUI_ICON_TYPE3 ALFA "cal_type3.rgb"
  PROPERTY GUI_ICON_TYPE4 ALFA "cal_type4.rgb"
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

# The list of periodics.
MENU {
  NAME perall_menu
  ITEM { NAME per_item1 LABEL "&New periodic" FUNCTION userfunc PARAM "open_screen percreate_win" }
  ITEM { NAME per_item2 LABEL "&Remove" FUNCTION userfunc PARAM "perdelet" }
  ITEM { NAME per_item3 LABEL "&General information" FUNCTION userfunc PARAM "open_screen perinfo_win" }
  ITEM { NAME per_item4 LABEL "&Calendar of runs" FUNCTION userfunc PARAM "open_screen perallcal_win" }
}
LIST {
  NAME perall_local_lst
  ITEM { PROPERTY MENU_ITEM ALFA "per_item1" }
  ITEM { PROPERTY MENU_ITEM ALFA "per_item2" }
  ITEM { PROPERTY MENU_ITEM ALFA "per_item3" }
  ITEM { PROPERTY MENU_ITEM ALFA "per_item4" }
}
BUTTON { NAME perall_create LABEL "&New" POSITION 2 19 10 PARAM per_item1 }
BUTTON { NAME perall_delete LABEL "&Remove" POSITION 14 19 10 PARAM per_item2 }
BUTTON { NAME perall_sel2 LABEL "&Levels" POSITION 26 19 10 }
POINT { NAME perall_p1 POSITION 2 3 }
POINT { NAME perall_p2 POSITION 48 17 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME perall_sel1 TYPE SELLIST LIST per_list DOT1 perall_p1 DOT2 perall_p2 }
SCREEN {
  NAME perall_win
  POSITION 4 4 53 25
  TITLE "Periodic backups"
  WINPROC perall_win_proc
  TOOLBAR perall_local_lst
  BUTTON perall_create
  BUTTON perall_delete
  BUTTON perall_sel2
  SPEC_OBJ perall_sel1
}

# The name of a new periodic.
ZONE { NAME percreate_name POSITION 12 3 30 }
BUTTON { NAME percreate_refresh LABEL "Re&fresh" POSITION 2 18 10 }
BUTTON { NAME percreate_create LABEL "&New" POSITION 14 18 10 }
BUTTON { NAME percreate_delete LABEL "&Remove" POSITION 26 18 10 }
POINT { NAME percreate_p1 POSITION 2 5 }
POINT { NAME percreate_p2 POSITION 44 16 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME percreate_sel1 TYPE SELLIST LIST per_list DOT1 percreate_p1 DOT2 percreate_p2 }
SCREEN {
  NAME percreate_win
  POSITION 6 6 51 26
  TITLE "New periodic backup"
  WINPROC percreate_win_proc
  TEXT 0 2 3 "Name"
  ZONE percreate_name
  BUTTON percreate_refresh
  BUTTON percreate_create
  BUTTON percreate_delete
  SPEC_OBJ percreate_sel1
}

# General information of a periodic.
ZONE { NAME perinfo_zowner TYPE XZINLIST POSITION 14 3 24 PARAM "perone_usrlist:NAME:NAME" }
ZONE { NAME perinfo_nblevel TYPE LABEL POSITION 42 3 20 }
BUTTON { NAME perinfo_bstatus TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "&Active" POSITION 2 5 18 }
BUTTON { NAME perinfo_bemail TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "&E-mail report" POSITION 22 5 20 }
ZONE { NAME perinfo_verbosity TYPE LABEL DEFAULT "Report" POSITION 2 7 10 }
BUTTON { NAME perinfo_mail_low TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "&Short" FAMILY perinfo_verbo POSITION 14 7 12 }
BUTTON { NAME perinfo_mail_high TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "&Detailed" FAMILY perinfo_verbo POSITION 28 7 12 }
ZONE { NAME perinfo_send TYPE LABEL DEFAULT "Sent" POSITION 2 9 10 }
BUTTON { NAME perinfo_always TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "Al&ways" FAMILY perinfo_sendfam POSITION 14 9 12 }
BUTTON { NAME perinfo_partnok TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "&Partial failure" FAMILY perinfo_sendfam POSITION 28 9 18 }
BUTTON { NAME perinfo_nok TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "&Failure" FAMILY perinfo_sendfam POSITION 48 9 12 }
BUTTON { NAME perinfo_refresh LABEL "Re&fresh" POSITION 2 22 10 }
BUTTON { NAME perinfo_create LABEL "&New" POSITION 14 22 10 }
BUTTON { NAME perinfo_delete LABEL "&Remove" POSITION 26 22 10 }
POINT { NAME perinfo_p1 POSITION 2 11 }
POINT { NAME perinfo_p2 POSITION 60 20 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME perinfo_sel1 TYPE SELLIST LIST per_list DOT1 perinfo_p1 DOT2 perinfo_p2 }
SCREEN {
  NAME perinfo_win
  POSITION 6 6 69 30
  TITLE "Periodic backup"
  WINPROC perinfo_win_proc
  TEXT 0 2 3 "Owner"
  ZONE perinfo_zowner
  ZONE perinfo_nblevel
  BUTTON perinfo_bstatus
  BUTTON perinfo_bemail
  ZONE perinfo_verbosity
  BUTTON perinfo_mail_low
  BUTTON perinfo_mail_high
  ZONE perinfo_send
  BUTTON perinfo_always
  BUTTON perinfo_partnok
  BUTTON perinfo_nok
  BUTTON perinfo_refresh
  BUTTON perinfo_create
  BUTTON perinfo_delete
  SPEC_OBJ perinfo_sel1
}

# The levels of a periodic.
MENU {
  NAME perone_menu
  ITEM { NAME perone_item1 LABEL "&Add a level" FUNCTION userfunc PARAM "perone_add" }
  ITEM { NAME perone_item2 LABEL "&Remove the last level" FUNCTION userfunc PARAM "perone_del" }
  ITEM { NAME perone_item3 LABEL "&When" FUNCTION userfunc PARAM "open_screen perper_win" }
  ITEM { NAME perone_item4 LABEL "W&hat" FUNCTION userfunc PARAM "open_screen perconf_win" }
  ITEM { NAME perone_item5 LABEL "A&dvanced" FUNCTION userfunc PARAM "open_screen peradv_win" }
  ITEM { NAME perone_item6 LABEL "&Exceptions" FUNCTION userfunc PARAM "open_screen perper_excwin" }
  ITEM { NAME perone_item7 LABEL "&Parameters" FUNCTION userfunc PARAM "open_screen peradv_param_win" }
}
LIST {
  NAME perone_local_lst
  ITEM { PROPERTY MENU_ITEM ALFA "perone_item1" }
  ITEM { PROPERTY MENU_ITEM ALFA "perone_item2" }
  ITEM { PROPERTY MENU_ITEM ALFA "perone_item3" }
  ITEM { PROPERTY MENU_ITEM ALFA "perone_item4" }
  ITEM { PROPERTY MENU_ITEM ALFA "perone_item5" }
  ITEM { PROPERTY MENU_ITEM ALFA "perone_item6" }
  ITEM { PROPERTY MENU_ITEM ALFA "perone_item7" }
}
BUTTON { NAME perone_create LABEL "&Add" POSITION 2 14 10 PARAM perone_item1 }
BUTTON { NAME perone_delete LABEL "&Remove" POSITION 14 14 10 PARAM perone_item2 }
BUTTON { NAME perone_sel2 LABEL "&When" POSITION 26 14 10 PARAM perone_item3 }
POINT { NAME perone_p1 POSITION 2 3 }
POINT { NAME perone_p2 POSITION 36 12 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME perone_sel1 TYPE SELLIST LIST perone_sel1_lst DOT1 perone_p1 DOT2 perone_p2 }
SCREEN {
  NAME perone_win
  POSITION 8 8 45 24
  TITLE "Levels"
  WINPROC perone_win_proc
  TOOLBAR perone_local_lst
  BUTTON perone_create
  BUTTON perone_delete
  BUTTON perone_sel2
  SPEC_OBJ perone_sel1
}

# What a level backs up, and how.
ZONE { NAME perconf_spk TYPE XZINLIST POSITION 16 3 28 PARAM "perconf_spklist:NAME:NAME" }
ZONE { NAME perconf_type TYPE SPIN POSITION 16 5 28 PARAM "perconf_typelist:NAME:NAME" }
ZONE { NAME perconf_base_lab TYPE LABEL DEFAULT "Base" POSITION 2 7 12 }
ZONE { NAME perconf_base TYPE XZINLIST POSITION 16 7 28 PARAM "perconf_baselist:NAME:NAME" }
ZONE { NAME perconf_pool TYPE XZINLIST POSITION 16 9 28 PARAM "perconf_poollist:NAME:NAME" }
ZONE { NAME perconf_newtape TYPE XZINLIST POSITION 16 11 28 PARAM "perconf_newtapelist:NAME:NAME" }
ZONE { NAME perconf_drk TYPE XZINLIST POSITION 16 13 28 PARAM "perconf_drklist:NAME:NAME" }
ZONE { NAME perconf_flows TYPE XZINLIST POSITION 16 15 28 PARAM "perconf_flowslist:UNAME:NAME" }
ZONE { NAME perconf_valid_lab TYPE LABEL DEFAULT "Retention" POSITION 2 17 12 }
ZONE { NAME perconf_valid_nb POSITION 16 17 8 }
ZONE { NAME perconf_valid_unit TYPE XZINLIST POSITION 26 17 18 PARAM "perconf_unitlist:NAME:UNAME" }
MENU {
  NAME perconf_validate_menu
  ITEM { NAME perconf_ok_item LABEL "&OK" FUNCTION ok }
}
BUTTON { NAME perconf_ok LABEL "&OK" POSITION 26 20 10 PARAM perconf_ok_item }
BUTTON { NAME perconf_back LABEL "&Back" POSITION 2 20 10 }
BUTTON { NAME perconf_refresh LABEL "Re&fresh" POSITION 14 20 10 }
POINT { NAME perconf_p1 POSITION 48 3 }
POINT { NAME perconf_p2 POSITION 66 18 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME perconf_sel1 TYPE SELLIST LIST perone_sel1_lst DOT1 perconf_p1 DOT2 perconf_p2 }
SCREEN {
  NAME perconf_win
  POSITION 6 12 73 34
  TITLE "Level configuration"
  WINPROC perconf_win_proc
  TEXT 0 2 3 "Savepack"
  TEXT 0 2 5 "Type"
  TEXT 0 2 9 "Pool"
  TEXT 0 2 11 "New tape"
  TEXT 0 2 13 "Drive pack"
  TEXT 0 2 15 "Flows"
  ZONE perconf_spk
  ZONE perconf_type
  ZONE perconf_base_lab
  ZONE perconf_base
  ZONE perconf_pool
  ZONE perconf_newtape
  ZONE perconf_drk
  ZONE perconf_flows
  ZONE perconf_valid_lab
  ZONE perconf_valid_nb
  ZONE perconf_valid_unit
  BUTTON perconf_ok
  BUTTON perconf_back
  BUTTON perconf_refresh
  SPEC_OBJ perconf_sel1
}

# Commands around a level's backup.
ZONE { NAME peradv_sys POSITION 18 3 36 }
ZONE { NAME peradv_before POSITION 18 5 36 }
ZONE { NAME peradv_after POSITION 18 7 36 }
ZONE { NAME peradv_cruise POSITION 18 9 8 }
BUTTON { NAME peradv_bsys LABEL "..." POSITION 56 3 5 }
BUTTON { NAME peradv_bbefore LABEL "..." POSITION 56 5 5 }
BUTTON { NAME peradv_bafter LABEL "..." POSITION 56 7 5 }
BUTTON { NAME peradv_bexec TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Run the command after a &failed backup too" POSITION 2 11 46 }
BUTTON { NAME peradv_refresh LABEL "Re&fresh" POSITION 2 22 10 }
POINT { NAME peradv_p1 POSITION 2 13 }
POINT { NAME peradv_p2 POSITION 36 20 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME peradv_sel1 TYPE SELLIST LIST perone_sel1_lst DOT1 peradv_p1 DOT2 peradv_p2 }
SCREEN {
  NAME peradv_win
  POSITION 6 6 68 30
  TITLE "Advanced settings"
  WINPROC peradv_win_proc
  TEXT 0 2 3 "System command"
  TEXT 0 2 5 "Command before"
  TEXT 0 2 7 "Command after"
  TEXT 0 2 9 "Cruise"
  ZONE peradv_sys
  ZONE peradv_before
  ZONE peradv_after
  ZONE peradv_cruise
  BUTTON peradv_bsys
  BUTTON peradv_bbefore
  BUTTON peradv_bafter
  BUTTON peradv_bexec
  BUTTON peradv_refresh
  SPEC_OBJ peradv_sel1
}

# Free parameters of a level.
ZONE { NAME peradv_param_propname POSITION 10 3 20 }
ZONE { NAME peradv_param_propval POSITION 40 3 20 }
MENU {
  NAME peradv_param_menu
  ITEM { NAME peradv_param_add_item LABEL "&Add" FUNCTION userfunc PARAM "peradd_prop" }
  ITEM { NAME peradv_param_remove_item LABEL "&Remove" FUNCTION userfunc PARAM "perremove_from_list" }
  ITEM { NAME peradv_param_clean_item LABEL "&Clear" FUNCTION userfunc PARAM "perclean_list" }
}
BUTTON { NAME peradv_param_add LABEL "&Add" POSITION 1 16 10 PARAM peradv_param_add_item }
BUTTON { NAME peradv_param_remove LABEL "&Remove" POSITION 12 16 10 PARAM peradv_param_remove_item }
BUTTON { NAME peradv_param_clean LABEL "&Clear" POSITION 23 16 10 PARAM peradv_param_clean_item }
POINT { NAME peradv_param_p1 POSITION 1 5 }
POINT { NAME peradv_param_p2 POSITION 60 14 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME peradv_param_sel1 TYPE SELLIST LIST peradv_param_sel1_lst DOT1 peradv_param_p1 DOT2 peradv_param_p2 }
SCREEN {
  NAME peradv_param_win
  POSITION 8 8 69 26
  TITLE "Free parameters"
  WINPROC peradv_param_win_proc
  TEXT 0 1 3 "Name"
  TEXT 0 32 3 "Value"
  ZONE peradv_param_propname
  ZONE peradv_param_propval
  BUTTON peradv_param_add
  BUTTON peradv_param_remove
  BUTTON peradv_param_clean
  SPEC_OBJ peradv_param_sel1
}

# The file chooser of the command zones.
POINT { NAME perfile_p1 POSITION 1 3 }
POINT { NAME perfile_p2 POSITION 58 22 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME perfile_tree TYPE NAVIGATOR LIST perfile_list DOT1 perfile_p1 DOT2 perfile_p2 }
SCREEN {
  NAME perfile_win
  POSITION 10 4 69 27
  TITLE "Choose a file"
  WINPROC perfile_win_proc
  SPEC_OBJ perfile_tree
}

# When a level runs.
BUTTON { NAME perper_bdaily TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "&Daily" FAMILY perper_freq DEFAULT POSITION 2 3 12 }
BUTTON { NAME perper_bweekly TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "&Weekly" FAMILY perper_freq POSITION 16 3 12 }
BUTTON { NAME perper_bmonthly TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "&Monthly" FAMILY perper_freq POSITION 30 3 12 }
BUTTON { NAME perper_byearly TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "&Yearly" FAMILY perper_freq POSITION 44 3 12 }
ZONE { NAME perper_interval POSITION 14 5 6 }
BUTTON { NAME perper_bmon TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Mo &1" POSITION 2 7 6 }
BUTTON { NAME perper_btue TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Tu &2" POSITION 10 7 6 }
BUTTON { NAME perper_bwed TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "We &3" POSITION 18 7 6 }
BUTTON { NAME perper_bthu TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Th &4" POSITION 26 7 6 }
BUTTON { NAME perper_bfri TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Fr &5" POSITION 34 7 6 }
BUTTON { NAME perper_bsat TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Sa &6" POSITION 42 7 6 }
BUTTON { NAME perper_bsun TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Su &7" POSITION 50 7 6 }
BUTTON { NAME perper_bbyday TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "On day" FAMILY perper_monthly DEFAULT POSITION 2 7 14 }
ZONE { NAME perper_mday POSITION 18 7 4 }
ZONE { NAME perper_byday_lab TYPE LABEL DEFAULT "of the month" POSITION 24 7 14 }
BUTTON { NAME perper_bbydayn TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "On day" FAMILY perper_monthly POSITION 2 9 14 }
ZONE { NAME perper_mdayn POSITION 18 9 4 }
ZONE { NAME perper_bydayn_lab TYPE LABEL DEFAULT "from the month's end" POSITION 24 9 22 }
BUTTON { NAME perper_bbypos TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "On the" FAMILY perper_monthly POSITION 2 11 14 }
ZONE { NAME perper_nwday TYPE SPIN POSITION 18 11 6 PARAM "perper_nwdaylist:NAME:NAME" }
ZONE { NAME perper_wday TYPE SPIN POSITION 26 11 14 PARAM "perper_wdaylist:NAME:UNAME" }
BUTTON { NAME perper_bybyday TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "On day" FAMILY perper_yearly DEFAULT POSITION 2 7 14 }
ZONE { NAME perper_yday POSITION 18 7 5 }
ZONE { NAME perper_ybyday_lab TYPE LABEL DEFAULT "of the year" POSITION 25 7 14 }
BUTTON { NAME perper_bybydayn TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "On day" FAMILY perper_yearly POSITION 2 9 14 }
ZONE { NAME perper_ydayn POSITION 18 9 5 }
ZONE { NAME perper_ybydayn_lab TYPE LABEL DEFAULT "from the year's end" POSITION 25 9 22 }
BUTTON { NAME perper_bybymonth TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "On" FAMILY perper_yearly POSITION 2 11 14 }
ZONE { NAME perper_ymonth TYPE SPIN POSITION 18 11 14 PARAM "perper_ymonthlist:NAME:UNAME" }
ZONE { NAME perper_ymday TYPE SPIN POSITION 34 11 6 PARAM "perper_ymdaylist:NAME:NAME" }
ZONE { NAME perper_ydate_lab TYPE LABEL DEFAULT "(month, day)" POSITION 42 11 14 }
ZONE { NAME perper_hour TYPE SPIN POSITION 14 13 6 }
ZONE { NAME perper_min TYPE SPIN POSITION 22 13 6 }
ZONE { NAME perper_sdate POSITION 14 15 12 }
BUTTON { NAME perper_bsdate LABEL "..." POSITION 28 15 5 }
BUTTON { NAME perper_bnoend TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "&No end" FAMILY perper_end DEFAULT POSITION 2 17 14 }
BUTTON { NAME perper_bendon TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "&End on" FAMILY perper_end POSITION 2 19 14 }
ZONE { NAME perper_until POSITION 18 19 12 }
BUTTON { NAME perper_buntil LABEL "..." POSITION 32 19 5 }
BUTTON { NAME perper_bendafter TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "End &after" FAMILY perper_end POSITION 2 21 14 }
ZONE { NAME perper_count POSITION 18 21 6 }
BUTTON { NAME perper_back LABEL "&Back" POSITION 2 24 10 }
# Next and OK validate the window (the toolkit's "ok": GM_OK once its zones are valid).
MENU {
  NAME perper_validate_menu
  ITEM { NAME perper_next_item LABEL "Ne&xt" FUNCTION ok }
  ITEM { NAME perper_ok_item LABEL "&OK" FUNCTION ok }
}
BUTTON { NAME perper_next LABEL "Ne&xt" POSITION 14 24 10 PARAM perper_next_item }
BUTTON { NAME perper_ok LABEL "&OK" POSITION 14 24 10 PARAM perper_ok_item }
BUTTON { NAME perper_refresh LABEL "Re&fresh" POSITION 26 24 10 }
POINT { NAME perper_p1 POSITION 60 3 }
POINT { NAME perper_p2 POSITION 78 22 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME perper_sel1 TYPE SELLIST LIST perone_sel1_lst DOT1 perper_p1 DOT2 perper_p2 }
SCREEN {
  NAME perper_win
  POSITION 4 12 83 38
  TITLE "Recurrence"
  WINPROC perper_win_proc
  TEXT 0 2 5 "Every"
  TEXT 0 2 13 "At"
  TEXT 0 20 13 ":"
  TEXT 0 2 15 "Starting"
  BUTTON perper_bdaily
  BUTTON perper_bweekly
  BUTTON perper_bmonthly
  BUTTON perper_byearly
  ZONE perper_interval
  BUTTON perper_bmon
  BUTTON perper_btue
  BUTTON perper_bwed
  BUTTON perper_bthu
  BUTTON perper_bfri
  BUTTON perper_bsat
  BUTTON perper_bsun
  BUTTON perper_bbyday
  ZONE perper_mday
  ZONE perper_byday_lab
  BUTTON perper_bbydayn
  ZONE perper_mdayn
  ZONE perper_bydayn_lab
  BUTTON perper_bbypos
  ZONE perper_nwday
  ZONE perper_wday
  BUTTON perper_bybyday
  ZONE perper_yday
  ZONE perper_ybyday_lab
  BUTTON perper_bybydayn
  ZONE perper_ydayn
  ZONE perper_ybydayn_lab
  BUTTON perper_bybymonth
  ZONE perper_ymonth
  ZONE perper_ymday
  ZONE perper_ydate_lab
  ZONE perper_hour
  ZONE perper_min
  ZONE perper_sdate
  BUTTON perper_bsdate
  BUTTON perper_bnoend
  BUTTON perper_bendon
  ZONE perper_until
  BUTTON perper_buntil
  BUTTON perper_bendafter
  ZONE perper_count
  BUTTON perper_back
  BUTTON perper_next
  BUTTON perper_ok
  BUTTON perper_refresh
  SPEC_OBJ perper_sel1
}

# The date picker of the recurrence window.
POINT { NAME perper_cal_p1 POSITION 1 3 }
POINT { NAME perper_cal_p2 POSITION 36 22 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME perper_cal TYPE CALENDAR LIST perper_cal_lst DOT1 perper_cal_p1 DOT2 perper_cal_p2 }
SCREEN {
  NAME perper_calwin
  POSITION 12 6 48 28
  TITLE "Choose a date"
  WINPROC perper_calwin_proc
  SPEC_OBJ perper_cal
}

# The exception dates of a level.
MENU {
  NAME perper_exc_menu
  ITEM { NAME perper_exc_del LABEL "&Remove the date" FUNCTION userfunc PARAM "perperexc_del" }
}
LIST {
  NAME perper_exc_local_lst
  ITEM { PROPERTY MENU_ITEM ALFA "perper_exc_del" }
}
BUTTON { NAME perper_exc_bdel LABEL "&Remove" POSITION 40 22 12 PARAM perper_exc_del }
POINT { NAME perper_exc_p1 POSITION 1 3 }
POINT { NAME perper_exc_p2 POSITION 36 22 }
POINT { NAME perper_exc_slist_p1 POSITION 40 3 }
POINT { NAME perper_exc_slist_p2 POSITION 58 20 }
NB_SPECIAL_OBJECTS 2
SPEC_OBJ { NAME perper_exc TYPE CALENDAR LIST perper_exc_lst DOT1 perper_exc_p1 DOT2 perper_exc_p2 }
SPEC_OBJ { NAME perper_exc_slist TYPE SELLIST LIST perper_exc_slist_lst DOT1 perper_exc_slist_p1 DOT2 perper_exc_slist_p2 }
SCREEN {
  NAME perper_excwin
  POSITION 8 4 67 28
  TITLE "Exception dates"
  WINPROC perper_excwin_proc
  TOOLBAR perper_exc_local_lst
  BUTTON perper_exc_bdel
  SPEC_OBJ perper_exc
  SPEC_OBJ perper_exc_slist
}

# The calendar of scheduled runs.
ZONE { NAME perallcal_day TYPE LABEL POSITION 40 3 30 }
POINT { NAME perallcal_p1 POSITION 1 3 }
POINT { NAME perallcal_p2 POSITION 36 22 }
POINT { NAME perallcal_day_p1 POSITION 40 5 }
POINT { NAME perallcal_day_p2 POSITION 70 22 }
NB_SPECIAL_OBJECTS 2
SPEC_OBJ { NAME perallcal_cal TYPE CALENDAR LIST perallcal_cal_lst DOT1 perallcal_p1 DOT2 perallcal_p2 }
SPEC_OBJ { NAME perallcal_sel_day TYPE SELLIST LIST perallcal_bkp_list DOT1 perallcal_day_p1 DOT2 perallcal_day_p2 }
SCREEN {
  NAME perallcal_win
  POSITION 4 12 75 35
  TITLE "Scheduled runs"
  WINPROC perallcal_win_proc
  ZONE perallcal_day
  SPEC_OBJ perallcal_cal
  SPEC_OBJ perallcal_sel_day
}


# ---- The add-savepack window bkpspk_win of the backup monitor.
LIST { NAME bkpspk_spklist }
ZONE { NAME bkpspk_spkz TYPE XZINLIST POSITION 12 3 30 PARAM "bkpspk_spklist:NAME:SKID" }
SCREEN {
  NAME bkpspk_win
  POSITION 12 12 55 17
  TITLE "Add a savepack to the backup"
  WINPROC bkpspk_win_proc
  TEXT 0 1 3 "Savepack"
  ZONE bkpspk_spkz
}

# ---- The duplication start screen dupstart_win and its history window.
LIST { NAME dupstart_tape_lst }
LIST { NAME dupstart_drive_lst }
LIST { NAME dupstart_lib_lst }
LIST { NAME dupstarthst_histolst }
ZONE { NAME dupstart_src_tape TYPE XZINLIST POSITION 20 3 30 PARAM "dupstart_tape_lst:NAME:TPID" }
ZONE { NAME dupstart_src_drive TYPE XZINLIST POSITION 20 5 30 PARAM "dupstart_drive_lst:NAME:DRVID" }
ZONE { NAME dupstart_dst_drive TYPE XZINLIST POSITION 20 7 30 PARAM "dupstart_drive_lst:NAME:DRVID" }
BUTTON {
  NAME dupstart_use_lib
  TYPE CHECK_BUTTON
  IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb
  LABEL "&Destination tape from a library"
  POSITION 1 9 40
}
ZONE { NAME dupstart_lib TYPE XZINLIST POSITION 20 11 30 PARAM "dupstart_lib_lst:NAME:LIBID" }
ZONE { NAME dupstart_slot_lab TYPE LABEL POSITION 1 13 16 DEFAULT "Slot" }
ZONE { NAME dupstart_slot POSITION 20 13 8 }
BUTTON {
  NAME dupstart_force
  TYPE CHECK_BUTTON
  IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb
  LABEL "&Force the duplication"
  POSITION 1 15 40
}
MENU {
  NAME dupstart_menu
  ITEM { NAME dupstart_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen dupstarthst_win" }
}
LIST {
  NAME dupstart_local_lst
  ITEM { PROPERTY MENU_ITEM ALFA "dupstart_hist_item" }
}
BUTTON { NAME dupstart_histo LABEL "Status: " POSITION 1 18 54 PARAM dupstart_hist_item }
SCREEN {
  NAME dupstart_win
  POSITION 4 4 60 24
  TITLE "Duplicate a tape"
  WINPROC dupstart_win_proc
  TOOLBAR dupstart_local_lst
  TEXT 0 1 3 "Source tape"
  TEXT 0 1 5 "Source drive"
  TEXT 0 1 7 "Destination drive"
  ZONE dupstart_src_tape
  ZONE dupstart_src_drive
  ZONE dupstart_dst_drive
  BUTTON dupstart_use_lib
  ZONE dupstart_lib
  ZONE dupstart_slot_lab
  ZONE dupstart_slot
  BUTTON dupstart_force
  BUTTON dupstart_histo
}
POINT { NAME dupstarthst_p1 POSITION 1 3 }
POINT { NAME dupstarthst_p2 POSITION 58 16 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME dupstarthst_histo TYPE SELLIST LIST dupstarthst_histolst DOT1 dupstarthst_p1 DOT2 dupstarthst_p2 }
SCREEN {
  NAME dupstarthst_win
  POSITION 8 8 67 25
  TITLE "Duplicate a tape: messages"
  WINPROC dupstarthst_win_proc
  SPEC_OBJ dupstarthst_histo
}

# ---- The duplication monitor dup_win and its history window.
LIST { NAME duphst_histolst }
LIST {
  NAME dup_mx_lst
  PROPERTY END_METRIX ALFA "150"
  PROPERTY METRIX_INC ALFA "30"
  PROPERTY METRIX_INTERVAL ALFA "3"
}
LIST { NAME dup_pbar_lst }
ZONE { NAME dup_server TYPE LABEL POSITION 12 3 24 }
ZONE { NAME dup_info TYPE LABEL POSITION 12 5 24 }
ZONE { NAME dup_instant TYPE LABEL POSITION 12 7 12 }
ZONE { NAME dup_average TYPE LABEL POSITION 12 9 12 }
MENU {
  NAME dup_menu
  ITEM { NAME dup_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen duphst_win" }
  ITEM { NAME dup_abort_item LABEL "A&bort the duplication" FUNCTION dup_stop }
}
LIST {
  NAME dup_local_lst
  ITEM { PROPERTY MENU_ITEM ALFA "dup_hist_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "dup_abort_item" }
}
BUTTON { NAME dup_histo LABEL "Status:" POSITION 1 18 64 PARAM dup_hist_item }
POINT { NAME dup_mx_p1 POSITION 40 3 }
POINT { NAME dup_mx_p2 POSITION 64 14 }
POINT { NAME dup_pbar_p1 POSITION 1 12 }
POINT { NAME dup_pbar_p2 POSITION 36 14 }
NB_SPECIAL_OBJECTS 2
SPEC_OBJ { NAME dup_mx TYPE METRIX LIST dup_mx_lst DOT1 dup_mx_p1 DOT2 dup_mx_p2 }
SPEC_OBJ { NAME dup_pbar TYPE PROGRESSBAR LIST dup_pbar_lst DOT1 dup_pbar_p1 DOT2 dup_pbar_p2 }
SCREEN {
  NAME dup_win
  POSITION 2 2 68 22
  TITLE "Duplication monitor"
  WINPROC dup_win_proc
  TOOLBAR dup_local_lst
  TEXT 0 1 3 "Server"
  TEXT 0 1 5 "State"
  TEXT 0 1 7 "Instant"
  TEXT 0 1 9 "Average"
  ZONE dup_server
  ZONE dup_info
  ZONE dup_instant
  ZONE dup_average
  BUTTON dup_histo
  SPEC_OBJ dup_mx
  SPEC_OBJ dup_pbar
}
POINT { NAME duphst_p1 POSITION 1 3 }
POINT { NAME duphst_p2 POSITION 58 16 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME duphst_histo TYPE SELLIST LIST duphst_histolst DOT1 duphst_p1 DOT2 duphst_p2 }
SCREEN {
  NAME duphst_win
  POSITION 8 8 67 25
  TITLE "Duplication monitor: messages"
  WINPROC duphst_win_proc
  SPEC_OBJ duphst_histo
}

# ---- The active jobs screen jobs_win.
LIST {
  NAME jobs_sel1_lst
  PROPERTY FORMAT_RULE ALFA "..............T........................T...................T..............T........................"
  PROPERTY MAINPROP ALFA "NAME"
  PROPERTY NOSORT ALFA "1"
}
MENU {
  NAME jobs_menu
  ITEM { NAME server_itjob1 LABEL "&Monitor" FUNCTION jobs_job_connect }
  ITEM { NAME server_itjob2 LABEL "&Refresh" FUNCTION jobs_get_bkplist }
  ITEM { NAME server_itjob3 LABEL "&Abort the job" FUNCTION jobs_job_abort }
}
LIST {
  NAME jobs_local_lst
  ITEM { PROPERTY MENU_ITEM ALFA "server_itjob1" }
  ITEM { PROPERTY MENU_ITEM ALFA "server_itjob2" }
  ITEM { PROPERTY MENU_ITEM ALFA "server_itjob3" }
}
POINT { NAME jobs_p1 POSITION 1 3 }
POINT { NAME jobs_p2 POSITION 84 16 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME jobs_sel1 TYPE SELLIST LIST jobs_sel1_lst DOT1 jobs_p1 DOT2 jobs_p2 }
SCREEN {
  NAME jobs_win
  POSITION 4 12 89 29
  TITLE "Active jobs"
  WINPROC jobs_win_proc
  TOOLBAR jobs_local_lst
  SPEC_OBJ jobs_sel1
}
# ---- client administration: the host list, adding a host, its settings and its
# configuration values ----
LIST {
  NAME adminmain_sel1_lst
  PROPERTY NOSORT ALFA "1"
}
LIST {
  NAME adminmain_sel2_lst
  PROPERTY FORMAT_RULE ALFA "..................................T.............................T..............T..................."
  PROPERTY NOSORT ALFA "1"
}
LIST {
  NAME adminmainhst_histolst
  PROPERTY NOSORT ALFA "1"
}
MENU {
  NAME adminmain_menu
  ITEM { NAME adminmain_itp1 LABEL "&New client" FUNCTION userfunc PARAM "open_screen add_client_win" }
  ITEM { NAME adminmain_itp2 LABEL "&Remove client" FUNCTION userfunc PARAM "admin_remove_client" }
  ITEM { NAME adminmain_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen adminmainhst_win" }
}
MENU {
  NAME adminmain_selmenu
  TYPE HORIZONTAL
  ITEM { NAME adminmain_info LABEL "&Settings" FUNCTION userfunc PARAM "admin_client_info" }
  ITEM { NAME adminmain_config LABEL "&Configuration" FUNCTION userfunc PARAM "admin_client_config" }
  ITEM { NAME adminmain_plugins LABEL "&Plug-ins" FUNCTION userfunc PARAM "admin_plugin_config" }
  ITEM { NAME adminmain_crypt LABEL "&Encrypted trees" FUNCTION userfunc PARAM "crypt_config" }
  ITEM { NAME adminmain_nobackup LABEL "&No-backup" FUNCTION userfunc PARAM "nobackup_config_nav" }
  ITEM { NAME adminmain_machine LABEL "&Machine" FUNCTION userfunc PARAM "admin_machine_info" }
}
LIST {
  NAME adminmain_local_lst
  ITEM { PROPERTY MENU_ITEM ALFA "adminmain_itp1" }
  ITEM { PROPERTY MENU_ITEM ALFA "adminmain_itp2" }
  ITEM { PROPERTY MENU_ITEM ALFA "adminmain_info" }
  ITEM { PROPERTY MENU_ITEM ALFA "adminmain_config" }
  ITEM { PROPERTY MENU_ITEM ALFA "adminmain_plugins" }
  ITEM { PROPERTY MENU_ITEM ALFA "adminmain_crypt" }
  ITEM { PROPERTY MENU_ITEM ALFA "adminmain_nobackup" }
  ITEM { PROPERTY MENU_ITEM ALFA "adminmain_machine" }
  ITEM { PROPERTY MENU_ITEM ALFA "adminmain_hist_item" }
}
BUTTON { NAME adminmain_new_client LABEL "&New client" POSITION 2 19 14 PARAM adminmain_itp1 }
BUTTON { NAME adminmain_remove_client LABEL "&Remove client" POSITION 18 19 16 PARAM adminmain_itp2 }
BUTTON { NAME adminmain_detail TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "&Details" POSITION 50 19 14 }
BUTTON { NAME adminmain_histo LABEL "Status: " POSITION 2 22 62 PARAM adminmain_hist_item }
POINT { NAME adminmain_p1 POSITION 2 3 }
POINT { NAME adminmain_p2 POSITION 64 17 }
POINT { NAME adminmainhst_p1 POSITION 1 3 }
POINT { NAME adminmainhst_p2 POSITION 68 16 }
NB_SPECIAL_OBJECTS 2
SPEC_OBJ { NAME adminmain_sel1 TYPE SELLIST LIST adminmain_sel1_lst DOT1 adminmain_p1 DOT2 adminmain_p2 }
SPEC_OBJ { NAME adminmain_sel2 TYPE SELLIST LIST adminmain_sel2_lst DOT1 adminmain_p1 DOT2 adminmain_p2 }
SCREEN {
  NAME adminmain_win
  POSITION 4 3 69 27
  TITLE "Client hosts"
  WINPROC adminmain_win_proc
  TOOLBAR adminmain_local_lst
  MENU adminmain_selmenu
  BUTTON adminmain_new_client
  BUTTON adminmain_remove_client
  BUTTON adminmain_detail
  BUTTON adminmain_histo
  SPEC_OBJ adminmain_sel1
  SPEC_OBJ adminmain_sel2
}
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME adminmainhst_histo TYPE SELLIST LIST adminmainhst_histolst DOT1 adminmainhst_p1 DOT2 adminmainhst_p2 }
SCREEN {
  NAME adminmainhst_win
  POSITION 8 12 77 29
  TITLE "Client hosts: messages"
  WINPROC adminmainhst_win_proc
  SPEC_OBJ adminmainhst_histo
}
MENU {
  NAME add_client_menu
  ITEM { NAME add_client_itp1 LABEL "&Add" FUNCTION userfunc PARAM "add_client" }
  ITEM { NAME add_client_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen adminmainhst_win" }
}
ZONE { NAME add_client_add_client_zone POSITION 16 3 28 }
ZONE { NAME add_client_cliport POSITION 16 5 8 ATTRIB POSNUM }
BUTTON { NAME add_client_add LABEL "&Add" POSITION 2 8 12 PARAM add_client_itp1 }
BUTTON { NAME add_client_histo LABEL "Status: " POSITION 2 11 44 PARAM add_client_hist_item }
SCREEN {
  NAME add_client_win
  POSITION 10 6 57 19
  TITLE "New client host"
  WINPROC add_client_win_proc
  TEXT 0 2 3 "Client host"
  TEXT 0 2 5 "Port"
  ZONE add_client_add_client_zone
  ZONE add_client_cliport
  BUTTON add_client_add
  BUTTON add_client_histo
}
LIST {
  NAME admin_crypt_config_cryptsel_lst
  PROPERTY FORMAT_RULE ALFA "......................................................T............................................"
  PROPERTY NOSORT ALFA "1"
  PROPERTY MODE ALFA "2"
  PROPERTY KEEP_SELECT ALFA "1"
}
MENU {
  NAME admin_crypt_config_menu
  ITEM { NAME admin_crypt_config_itp1 LABEL "&Add" FUNCTION userfunc PARAM "open_screen add_crypt_win" }
  ITEM { NAME admin_crypt_config_itp2 LABEL "&Keys" FUNCTION userfunc PARAM "open_screen view_keys_win" }
  ITEM { NAME admin_crypt_config_itp3 LABEL "&Remove" FUNCTION userfunc PARAM "admin_remove_crypt" }
  ITEM { NAME admin_crypt_config_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen adminmainhst_win" }
}
BUTTON { NAME admin_crypt_config_add LABEL "&Add" POSITION 2 18 12 PARAM admin_crypt_config_itp1 }
BUTTON { NAME admin_crypt_config_view_keys LABEL "&Keys" POSITION 16 18 12 PARAM admin_crypt_config_itp2 }
BUTTON { NAME admin_crypt_config_remove_crypt LABEL "&Remove" POSITION 30 18 12 PARAM admin_crypt_config_itp3 }
BUTTON { NAME admin_crypt_config_dont_remove TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Keep the &key files" POSITION 44 18 24 }
BUTTON { NAME admin_crypt_config_histo LABEL "Status: " POSITION 2 21 66 PARAM admin_crypt_config_hist_item }
POINT { NAME admin_crypt_config_p1 POSITION 2 3 }
POINT { NAME admin_crypt_config_p2 POSITION 68 16 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME admin_crypt_config_sel1 TYPE SELLIST LIST admin_crypt_config_cryptsel_lst DOT1 admin_crypt_config_p1 DOT2 admin_crypt_config_p2 }
SCREEN {
  NAME admin_crypt_config_win
  POSITION 6 12 75 35
  TITLE "Encrypted trees"
  WINPROC admin_crypt_config_win_proc
  BUTTON admin_crypt_config_add
  BUTTON admin_crypt_config_view_keys
  BUTTON admin_crypt_config_remove_crypt
  BUTTON admin_crypt_config_dont_remove
  BUTTON admin_crypt_config_histo
  SPEC_OBJ admin_crypt_config_sel1
}
MENU {
  NAME add_crypt_menu
  ITEM { NAME add_crypt_itp1 LABEL "&Add" FUNCTION userfunc PARAM "apply_crypt" }
  ITEM { NAME add_crypt_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen adminmainhst_win" }
}
ZONE { NAME add_crypt_dir_zone POSITION 18 3 40 }
ZONE { NAME add_crypt_crypt_file_zone POSITION 18 5 40 }
ZONE { NAME add_crypt_DES_zone POSITION 18 7 40 INVIS }
ZONE { NAME add_crypt_FISH_zone POSITION 18 9 40 INVIS }
BUTTON { NAME add_crypt_apply LABEL "&Add" POSITION 2 12 12 PARAM add_crypt_itp1 }
BUTTON { NAME add_crypt_histo LABEL "Status: " POSITION 2 15 56 PARAM add_crypt_hist_item }
SCREEN {
  NAME add_crypt_win
  POSITION 8 6 67 23
  TITLE "New encrypted tree"
  WINPROC add_crypt_win_proc
  TEXT 0 2 3 "Directory"
  TEXT 0 2 5 "Key file"
  TEXT 0 2 7 "DES key"
  TEXT 0 2 9 "Blowfish key"
  ZONE add_crypt_dir_zone
  ZONE add_crypt_crypt_file_zone
  ZONE add_crypt_DES_zone
  ZONE add_crypt_FISH_zone
  BUTTON add_crypt_apply
  BUTTON add_crypt_histo
}
MENU {
  NAME view_keys_menu
  ITEM { NAME view_keys_itp1 LABEL "&Change" FUNCTION userfunc PARAM "modify_crypt" }
  ITEM { NAME view_keys_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen adminmainhst_win" }
}
ZONE { NAME view_keys_dir_zone POSITION 18 3 40 }
ZONE { NAME view_keys_crypt_file_zone POSITION 18 5 40 }
ZONE { NAME view_keys_DES_zone POSITION 18 7 40 }
ZONE { NAME view_keys_FISH_zone POSITION 18 9 40 }
BUTTON { NAME view_keys_apply LABEL "&Change" POSITION 2 12 12 PARAM view_keys_itp1 }
BUTTON { NAME view_keys_histo LABEL "Status: " POSITION 2 15 56 PARAM view_keys_hist_item }
SCREEN {
  NAME view_keys_win
  POSITION 8 6 67 23
  TITLE "Keys of an encrypted tree"
  WINPROC view_keys_win_proc
  TEXT 0 2 3 "Directory"
  TEXT 0 2 5 "Key file"
  TEXT 0 2 7 "DES key"
  TEXT 0 2 9 "Blowfish key"
  ZONE view_keys_dir_zone
  ZONE view_keys_crypt_file_zone
  ZONE view_keys_DES_zone
  ZONE view_keys_FISH_zone
  BUTTON view_keys_apply
  BUTTON view_keys_histo
}
LIST {
  NAME admin_machine_info_info_lst
  PROPERTY FORMAT_RULE ALFA "...........................................................T......................................."
  PROPERTY NOSORT ALFA "1"
}
MENU {
  NAME admin_machine_info_menu
  ITEM { NAME admin_machine_info_itp1 LABEL "&WMI" FUNCTION userfunc PARAM "wmi_get" }
  ITEM { NAME admin_machine_info_itp2 LABEL "W&FP" FUNCTION userfunc PARAM "wfp_get" }
  ITEM { NAME admin_machine_info_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen adminmainhst_win" }
}
BUTTON { NAME admin_machine_info_wmi_get LABEL "&WMI" POSITION 24 20 12 PARAM admin_machine_info_itp1 }
BUTTON { NAME admin_machine_info_wfp_get LABEL "W&FP" POSITION 38 20 12 PARAM admin_machine_info_itp2 }
BUTTON { NAME admin_machine_info_histo LABEL "Status: " POSITION 2 23 74 PARAM admin_machine_info_hist_item }
POINT { NAME admin_machine_info_p1 POSITION 2 3 }
POINT { NAME admin_machine_info_p2 POSITION 22 21 }
POINT { NAME admin_machine_info_p3 POSITION 24 3 }
POINT { NAME admin_machine_info_p4 POSITION 76 18 }
NB_SPECIAL_OBJECTS 2
SPEC_OBJ { NAME admin_machine_info_sel1 TYPE SELLIST LIST adminmain_sel1_lst DOT1 admin_machine_info_p1 DOT2 admin_machine_info_p2 }
SPEC_OBJ { NAME admin_machine_info_info_sel TYPE SELLIST LIST admin_machine_info_info_lst DOT1 admin_machine_info_p3 DOT2 admin_machine_info_p4 }
SCREEN {
  NAME admin_machine_info_win
  POSITION 4 12 81 37
  TITLE "Machine information"
  WINPROC admin_machine_info_win_proc
  BUTTON admin_machine_info_wmi_get
  BUTTON admin_machine_info_wfp_get
  BUTTON admin_machine_info_histo
  SPEC_OBJ admin_machine_info_sel1
  SPEC_OBJ admin_machine_info_info_sel
}
LIST {
  NAME admin_wmi_get_sel1_lst
  PROPERTY NOSORT ALFA "1"
}
LIST {
  NAME admin_wmi_get_info_lst
  PROPERTY FORMAT_RULE ALFA "...........................................................T......................................."
  PROPERTY NOSORT ALFA "1"
}
MENU {
  NAME admin_wmi_get_menu
  ITEM { NAME admin_wmi_get_itp1 LABEL "&Next" FUNCTION userfunc PARAM "wmi_next" }
  ITEM { NAME admin_wmi_get_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen adminmainhst_win" }
}
BUTTON { NAME admin_wmi_get_next LABEL "&Next" POSITION 30 20 12 PARAM admin_wmi_get_itp1 }
BUTTON { NAME admin_wmi_get_histo LABEL "Status: " POSITION 2 23 74 PARAM admin_wmi_get_hist_item }
POINT { NAME admin_wmi_get_p1 POSITION 2 3 }
POINT { NAME admin_wmi_get_p2 POSITION 28 21 }
POINT { NAME admin_wmi_get_p3 POSITION 30 3 }
POINT { NAME admin_wmi_get_p4 POSITION 76 18 }
NB_SPECIAL_OBJECTS 2
SPEC_OBJ { NAME admin_wmi_get_sel1 TYPE SELLIST LIST admin_wmi_get_sel1_lst DOT1 admin_wmi_get_p1 DOT2 admin_wmi_get_p2 }
SPEC_OBJ { NAME admin_wmi_get_wmi_info_sel TYPE SELLIST LIST admin_wmi_get_info_lst DOT1 admin_wmi_get_p3 DOT2 admin_wmi_get_p4 }
SCREEN {
  NAME admin_wmi_get_win
  POSITION 6 12 83 37
  TITLE "WMI"
  WINPROC admin_wmi_get_win_proc
  BUTTON admin_wmi_get_next
  BUTTON admin_wmi_get_histo
  SPEC_OBJ admin_wmi_get_sel1
  SPEC_OBJ admin_wmi_get_wmi_info_sel
}
LIST {
  NAME admin_wfp_get_sel1_lst
  PROPERTY NOSORT ALFA "1"
}
MENU {
  NAME admin_wfp_get_menu
  ITEM { NAME admin_wfp_get_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen adminmainhst_win" }
}
BUTTON { NAME admin_wfp_get_histo LABEL "Status: " POSITION 2 23 74 PARAM admin_wfp_get_hist_item }
POINT { NAME admin_wfp_get_p1 POSITION 2 3 }
POINT { NAME admin_wfp_get_p2 POSITION 76 21 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME admin_wfp_get_sel1 TYPE SELLIST LIST admin_wfp_get_sel1_lst DOT1 admin_wfp_get_p1 DOT2 admin_wfp_get_p2 }
SCREEN {
  NAME admin_wfp_get_win
  POSITION 8 12 85 37
  TITLE "WFP"
  WINPROC admin_wfp_get_win_proc
  BUTTON admin_wfp_get_histo
  SPEC_OBJ admin_wfp_get_sel1
}
MENU {
  NAME admin_client_info_menu
  ITEM { NAME admin_client_info_itp1 LABEL "Change" FUNCTION userfunc PARAM "change_servname" }
  ITEM { NAME admin_client_info_itp2 LABEL "Change" FUNCTION userfunc PARAM "change_servport" }
  ITEM { NAME admin_client_info_itp3 LABEL "Change" FUNCTION userfunc PARAM "change_cliport" }
  ITEM { NAME admin_client_info_itp4 LABEL "Change" FUNCTION userfunc PARAM "change_virthost" }
  ITEM { NAME admin_client_info_itp5 LABEL "Change" FUNCTION userfunc PARAM "change_hostfile" }
  ITEM { NAME admin_client_info_itp6 LABEL "Change" FUNCTION userfunc PARAM "change_loglevel" }
  ITEM { NAME admin_client_info_itp7 LABEL "Change" FUNCTION userfunc PARAM "change_logsize" }
  ITEM { NAME admin_client_info_itp8 LABEL "&Restart the daemon" FUNCTION userfunc PARAM "restart_okumend" }
  ITEM { NAME admin_client_info_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen adminmainhst_win" }
}
ZONE { NAME admin_client_info_machine_lab TYPE LABEL DEFAULT "Host" POSITION 24 3 14 }
ZONE { NAME admin_client_info_machine POSITION 40 3 24 }
ZONE { NAME admin_client_info_version_lab TYPE LABEL DEFAULT "Version" POSITION 24 5 14 }
ZONE { NAME admin_client_info_version POSITION 40 5 24 }
ZONE { NAME admin_client_info_servname_lab TYPE LABEL DEFAULT "Server" POSITION 24 7 14 }
ZONE { NAME admin_client_info_servname POSITION 40 7 24 }
ZONE { NAME admin_client_info_servport_lab TYPE LABEL DEFAULT "Server port" POSITION 24 9 14 }
ZONE { NAME admin_client_info_servport POSITION 40 9 24 ATTRIB POSNUM }
ZONE { NAME admin_client_info_cliport_lab TYPE LABEL DEFAULT "Port" POSITION 24 11 14 }
ZONE { NAME admin_client_info_cliport POSITION 40 11 24 ATTRIB POSNUM }
ZONE { NAME admin_client_info_virthost_lab TYPE LABEL DEFAULT "Network name" POSITION 24 13 14 }
ZONE { NAME admin_client_info_virthost POSITION 40 13 24 }
ZONE { NAME admin_client_info_hostfile_lab TYPE LABEL DEFAULT "Hosts file" POSITION 24 15 14 }
ZONE { NAME admin_client_info_hostfile POSITION 40 15 24 }
ZONE { NAME admin_client_info_loglevel_lab TYPE LABEL DEFAULT "Log level" POSITION 24 17 14 }
ZONE { NAME admin_client_info_loglevel POSITION 40 17 24 ATTRIB POSNUM }
ZONE { NAME admin_client_info_logsize_lab TYPE LABEL DEFAULT "Log size" POSITION 24 19 14 }
ZONE { NAME admin_client_info_logsize POSITION 40 19 24 ATTRIB POSNUM }
BUTTON { NAME admin_client_info_change_srvname LABEL "Change" POSITION 66 7 10 PARAM admin_client_info_itp1 }
BUTTON { NAME admin_client_info_change_srvport LABEL "Change" POSITION 66 9 10 PARAM admin_client_info_itp2 }
BUTTON { NAME admin_client_info_change_cliport LABEL "Change" POSITION 66 11 10 PARAM admin_client_info_itp3 }
BUTTON { NAME admin_client_info_change_virthost LABEL "Change" POSITION 66 13 10 PARAM admin_client_info_itp4 }
BUTTON { NAME admin_client_info_change_hostfile LABEL "Change" POSITION 66 15 10 PARAM admin_client_info_itp5 }
BUTTON { NAME admin_client_info_change_loglevel LABEL "Change" POSITION 66 17 10 PARAM admin_client_info_itp6 }
BUTTON { NAME admin_client_info_change_logsize LABEL "Change" POSITION 66 19 10 PARAM admin_client_info_itp7 }
BUTTON { NAME admin_client_info_restart_okumend LABEL "&Restart the daemon" POSITION 24 22 24 PARAM admin_client_info_itp8 }
BUTTON { NAME admin_client_info_histo LABEL "Status: " POSITION 2 25 74 PARAM admin_client_info_hist_item }
POINT { NAME admin_client_info_p1 POSITION 2 3 }
POINT { NAME admin_client_info_p2 POSITION 22 23 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME admin_client_info_sel1 TYPE SELLIST LIST adminmain_sel1_lst DOT1 admin_client_info_p1 DOT2 admin_client_info_p2 }
SCREEN {
  NAME admin_client_info_win
  POSITION 4 12 81 39
  TITLE "Client settings"
  WINPROC admin_client_info_win_proc
  ZONE admin_client_info_machine_lab
  ZONE admin_client_info_machine
  ZONE admin_client_info_version_lab
  ZONE admin_client_info_version
  ZONE admin_client_info_servname_lab
  ZONE admin_client_info_servname
  ZONE admin_client_info_servport_lab
  ZONE admin_client_info_servport
  ZONE admin_client_info_cliport_lab
  ZONE admin_client_info_cliport
  ZONE admin_client_info_virthost_lab
  ZONE admin_client_info_virthost
  ZONE admin_client_info_hostfile_lab
  ZONE admin_client_info_hostfile
  ZONE admin_client_info_loglevel_lab
  ZONE admin_client_info_loglevel
  ZONE admin_client_info_logsize_lab
  ZONE admin_client_info_logsize
  BUTTON admin_client_info_change_srvname
  BUTTON admin_client_info_change_srvport
  BUTTON admin_client_info_change_cliport
  BUTTON admin_client_info_change_virthost
  BUTTON admin_client_info_change_hostfile
  BUTTON admin_client_info_change_loglevel
  BUTTON admin_client_info_change_logsize
  BUTTON admin_client_info_restart_okumend
  BUTTON admin_client_info_histo
  SPEC_OBJ admin_client_info_sel1
}
# The no-backup navigator's list, which the client configuration window points at
# the host's file tree.
LIST {
  NAME admin_nobackup_config_nav_adminnav_list
  PROPERTY COMM_NUM ALFA "10"
  PROPERTY STARTDIR ALFA ":"
}
MENU {
  NAME admin_nobackup_config_nav_menu
  ITEM { NAME admin_nobackup_config_nav_itp1 LABEL "&Mark" FUNCTION userfunc PARAM "exclude_dir" }
  ITEM { NAME admin_nobackup_config_nav_itp2 LABEL "&Unmark" FUNCTION userfunc PARAM "include_dir" }
  ITEM { NAME admin_nobackup_config_nav_itp3 LABEL "&Exclude" FUNCTION userfunc PARAM "absolute_exclude_dir" }
  ITEM { NAME admin_nobackup_config_nav_itp4 LABEL "&Include" FUNCTION userfunc PARAM "absolute_include_dir" }
  ITEM { NAME admin_nobackup_config_nav_itp5 LABEL "&List" FUNCTION userfunc PARAM "listall_dir" }
  ITEM { NAME admin_nobackup_config_nav_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen adminmainhst_win" }
}
BUTTON { NAME admin_nobackup_config_nav_exclude_dir LABEL "&Mark" POSITION 1 21 12 PARAM admin_nobackup_config_nav_itp1 }
BUTTON { NAME admin_nobackup_config_nav_include_dir LABEL "&Unmark" POSITION 14 21 12 PARAM admin_nobackup_config_nav_itp2 }
BUTTON { NAME admin_nobackup_config_nav_absolute_exclude_dir LABEL "&Exclude" POSITION 27 21 12 PARAM admin_nobackup_config_nav_itp3 }
BUTTON { NAME admin_nobackup_config_nav_absolute_include_dir LABEL "&Include" POSITION 40 21 12 PARAM admin_nobackup_config_nav_itp4 }
BUTTON { NAME admin_nobackup_config_nav_listall LABEL "&List" POSITION 53 21 8 PARAM admin_nobackup_config_nav_itp5 }
BUTTON { NAME admin_nobackup_config_nav_histo LABEL "Status: " POSITION 1 23 60 PARAM admin_nobackup_config_nav_hist_item }
POINT { NAME admin_nobackup_config_nav_p1 POSITION 1 3 }
POINT { NAME admin_nobackup_config_nav_p2 POSITION 61 19 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME admin_nobackup_config_nav_adminnav_tree TYPE NAVIGATOR LIST admin_nobackup_config_nav_adminnav_list DOT1 admin_nobackup_config_nav_p1 DOT2 admin_nobackup_config_nav_p2 }
SCREEN {
  NAME admin_nobackup_config_nav_win
  POSITION 8 2 70 27
  TITLE "No-backup directories"
  WINPROC admin_nobackup_config_nav_win_proc
  SPEC_OBJ admin_nobackup_config_nav_adminnav_tree
  BUTTON admin_nobackup_config_nav_exclude_dir
  BUTTON admin_nobackup_config_nav_include_dir
  BUTTON admin_nobackup_config_nav_absolute_exclude_dir
  BUTTON admin_nobackup_config_nav_absolute_include_dir
  BUTTON admin_nobackup_config_nav_listall
  BUTTON admin_nobackup_config_nav_histo
}
LIST {
  NAME adminmain_listall_lst
  PROPERTY MODE ALFA "2"
  PROPERTY KEEP_SELECT ALFA "1"
}
LIST { NAME admin_nobackup_listall_pbar_lst }
MENU {
  NAME admin_nobackup_listall_menu
  ITEM { NAME admin_nobackup_listall_itp1 LABEL "&Search again" FUNCTION userfunc PARAM "listall_refresh" }
  ITEM { NAME admin_nobackup_listall_itp2 LABEL "&Remove" FUNCTION userfunc PARAM "listall_remove" }
  ITEM { NAME admin_nobackup_listall_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen adminmainhst_win" }
}
BUTTON { NAME admin_nobackup_listall_refresh LABEL "&Search again" POSITION 1 19 16 PARAM admin_nobackup_listall_itp1 }
BUTTON { NAME admin_nobackup_listall_listall_remove LABEL "&Remove" POSITION 19 19 12 PARAM admin_nobackup_listall_itp2 }
BUTTON { NAME admin_nobackup_listall_histo LABEL "Status: " POSITION 1 23 60 PARAM admin_nobackup_listall_hist_item }
POINT { NAME admin_nobackup_listall_p1 POSITION 1 3 }
POINT { NAME admin_nobackup_listall_p2 POSITION 61 17 }
POINT { NAME admin_nobackup_listall_p3 POSITION 33 19 }
POINT { NAME admin_nobackup_listall_p4 POSITION 61 20 }
NB_SPECIAL_OBJECTS 2
SPEC_OBJ { NAME admin_nobackup_listall_listall_sel TYPE SELLIST LIST adminmain_listall_lst DOT1 admin_nobackup_listall_p1 DOT2 admin_nobackup_listall_p2 }
SPEC_OBJ { NAME admin_nobackup_listall_pbar TYPE PROGRESSBAR LIST admin_nobackup_listall_pbar_lst DOT1 admin_nobackup_listall_p3 DOT2 admin_nobackup_listall_p4 }
SCREEN {
  NAME admin_nobackup_listall_win
  POSITION 10 4 72 29
  TITLE "No-backup directories"
  WINPROC admin_nobackup_listall_win_proc
  BUTTON admin_nobackup_listall_refresh
  BUTTON admin_nobackup_listall_listall_remove
  BUTTON admin_nobackup_listall_histo
  SPEC_OBJ admin_nobackup_listall_listall_sel
  SPEC_OBJ admin_nobackup_listall_pbar
}
LIST {
  NAME admin_client_config_conf_lst
  PROPERTY FORMAT_RULE ALFA ".................................................T........................T........................"
  PROPERTY NOSORT ALFA "1"
}
LIST {
  NAME admin_client_config_desc_ed_lst
}
LIST {
  NAME admin_client_config_value_lst
  PROPERTY NOSORT ALFA "1"
  PROPERTY NOT_EXACT ALFA "1"
}
MENU {
  NAME admin_client_config_menu
  ITEM { NAME admin_client_config_itp1 LABEL "&Apply" FUNCTION userfunc PARAM "apply_set_config" }
  ITEM { NAME admin_client_config_itp2 LABEL "&Default" FUNCTION userfunc PARAM "reset_set_config" }
  ITEM { NAME admin_client_config_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen adminmainhst_win" }
}
ZONE { NAME admin_client_config_value TYPE XZINLIST POSITION 24 23 24 PARAM "admin_client_config_value_lst:NAME" }
ZONE { NAME admin_client_config_value_spin TYPE SPIN POSITION 24 23 12 }
ZONE { NAME admin_client_config_string POSITION 24 23 40 }
BUTTON { NAME admin_client_config_bool_true TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "&Yes" POSITION 24 23 10 }
BUTTON { NAME admin_client_config_bool_false TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "N&o" POSITION 36 23 10 }
BUTTON { NAME admin_client_config_apply LABEL "&Apply" POSITION 24 26 12 PARAM admin_client_config_itp1 }
BUTTON { NAME admin_client_config_reset LABEL "&Default" POSITION 38 26 12 PARAM admin_client_config_itp2 }
BUTTON { NAME admin_client_config_histo LABEL "Status: " POSITION 2 29 78 PARAM admin_client_config_hist_item }
POINT { NAME admin_client_config_p1 POSITION 2 3 }
POINT { NAME admin_client_config_p2 POSITION 22 27 }
POINT { NAME admin_client_config_p3 POSITION 24 3 }
POINT { NAME admin_client_config_p4 POSITION 80 15 }
POINT { NAME admin_client_config_p5 POSITION 24 16 }
POINT { NAME admin_client_config_p6 POSITION 80 21 }
NB_SPECIAL_OBJECTS 3
SPEC_OBJ { NAME admin_client_config_sel1 TYPE SELLIST LIST adminmain_sel1_lst DOT1 admin_client_config_p1 DOT2 admin_client_config_p2 }
SPEC_OBJ { NAME admin_client_config_client_conf_sel TYPE SELLIST LIST admin_client_config_conf_lst DOT1 admin_client_config_p3 DOT2 admin_client_config_p4 }
SPEC_OBJ { NAME admin_client_config_desc_ed TYPE EDITOR CLIST admin_client_config_desc_ed_lst DOT1 admin_client_config_p5 DOT2 admin_client_config_p6 }
SCREEN {
  NAME admin_client_config_win
  POSITION 2 12 83 43
  TITLE "Client configuration"
  WINPROC admin_client_config_win_proc
  ZONE admin_client_config_value
  ZONE admin_client_config_value_spin
  ZONE admin_client_config_string
  BUTTON admin_client_config_bool_true
  BUTTON admin_client_config_bool_false
  BUTTON admin_client_config_apply
  BUTTON admin_client_config_reset
  BUTTON admin_client_config_histo
  SPEC_OBJ admin_client_config_sel1
  SPEC_OBJ admin_client_config_client_conf_sel
  SPEC_OBJ admin_client_config_desc_ed
}
LIST {
  NAME admin_plugin_config_sel1_lst
  PROPERTY NOSORT ALFA "1"
}
LIST {
  NAME admin_plugin_config_conf_lst
  PROPERTY FORMAT_RULE ALFA ".................................................T........................T........................"
  PROPERTY NOSORT ALFA "1"
}
LIST {
  NAME admin_plugin_config_desc_ed_lst
}
LIST {
  NAME admin_plugin_config_value_lst
  PROPERTY NOSORT ALFA "1"
  PROPERTY NOT_EXACT ALFA "1"
}
MENU {
  NAME admin_plugin_config_menu
  ITEM { NAME admin_plugin_config_itp1 LABEL "&Apply" FUNCTION userfunc PARAM "apply_set_plugin_config" }
  ITEM { NAME admin_plugin_config_itp2 LABEL "&Default" FUNCTION userfunc PARAM "reset_set_plugin_config" }
  ITEM { NAME admin_plugin_config_itp3 LABEL "&Check" FUNCTION userfunc PARAM "check_set_plugin_config" }
  ITEM { NAME admin_plugin_config_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen adminmainhst_win" }
}
ZONE { NAME admin_plugin_config_plugversion POSITION 2 25 20 }
ZONE { NAME admin_plugin_config_value TYPE XZINLIST POSITION 24 23 24 PARAM "admin_plugin_config_value_lst:NAME" }
ZONE { NAME admin_plugin_config_value_spin TYPE SPIN POSITION 24 23 12 }
ZONE { NAME admin_plugin_config_string POSITION 24 23 40 }
ZONE { NAME admin_plugin_config_passwd POSITION 24 23 40 INVIS }
BUTTON { NAME admin_plugin_config_bool_true TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "&Yes" POSITION 24 23 10 }
BUTTON { NAME admin_plugin_config_bool_false TYPE RADIO_BUTTON IMAGE radio-on.rgb radio-on.rgb 13 13 1 radio-off.rgb LABEL "N&o" POSITION 36 23 10 }
BUTTON { NAME admin_plugin_config_apply LABEL "&Apply" POSITION 24 27 12 PARAM admin_plugin_config_itp1 }
BUTTON { NAME admin_plugin_config_reset LABEL "&Default" POSITION 38 27 12 PARAM admin_plugin_config_itp2 }
BUTTON { NAME admin_plugin_config_check LABEL "&Check" POSITION 52 27 12 PARAM admin_plugin_config_itp3 }
BUTTON { NAME admin_plugin_config_histo LABEL "Status: " POSITION 2 30 78 PARAM admin_plugin_config_hist_item }
POINT { NAME admin_plugin_config_p1 POSITION 2 3 }
POINT { NAME admin_plugin_config_p2 POSITION 22 22 }
POINT { NAME admin_plugin_config_p3 POSITION 24 3 }
POINT { NAME admin_plugin_config_p4 POSITION 80 15 }
POINT { NAME admin_plugin_config_p5 POSITION 24 16 }
POINT { NAME admin_plugin_config_p6 POSITION 80 21 }
NB_SPECIAL_OBJECTS 3
SPEC_OBJ { NAME admin_plugin_config_sel1 TYPE SELLIST LIST admin_plugin_config_sel1_lst DOT1 admin_plugin_config_p1 DOT2 admin_plugin_config_p2 }
SPEC_OBJ { NAME admin_plugin_config_plugin_conf_sel TYPE SELLIST LIST admin_plugin_config_conf_lst DOT1 admin_plugin_config_p3 DOT2 admin_plugin_config_p4 }
SPEC_OBJ { NAME admin_plugin_config_desc_ed TYPE EDITOR CLIST admin_plugin_config_desc_ed_lst DOT1 admin_plugin_config_p5 DOT2 admin_plugin_config_p6 }
SCREEN {
  NAME admin_plugin_config_win
  POSITION 2 12 83 44
  TITLE "Plug-in configuration"
  WINPROC admin_plugin_config_win_proc
  ZONE admin_plugin_config_plugversion
  ZONE admin_plugin_config_value
  ZONE admin_plugin_config_value_spin
  ZONE admin_plugin_config_string
  ZONE admin_plugin_config_passwd
  BUTTON admin_plugin_config_bool_true
  BUTTON admin_plugin_config_bool_false
  BUTTON admin_plugin_config_apply
  BUTTON admin_plugin_config_reset
  BUTTON admin_plugin_config_check
  BUTTON admin_plugin_config_histo
  SPEC_OBJ admin_plugin_config_sel1
  SPEC_OBJ admin_plugin_config_plugin_conf_sel
  SPEC_OBJ admin_plugin_config_desc_ed
}

# ---- The remote navigator o3nav_win with its history window, and the file-name filter wizard filter_win.
LIST {
  NAME o3nav_list1
  PROPERTY COMM_NUM ALFA "10"
  PROPERTY STARTDIR ALFA ":"
  PROPERTY TITLE ALFA "Backup server"
}
LIST { NAME o3navhst_histolst }
MENU {
  NAME o3nav_menu
  ITEM { NAME o3nav_refresh_item LABEL "&Refresh" FUNCTION userfunc PARAM "refresh" }
  ITEM { NAME o3nav_ok_item LABEL "&Choose" FUNCTION ok }
  ITEM { NAME o3nav_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen o3navhst_win" }
}
LIST {
  NAME o3nav_local_lst
  ITEM { PROPERTY MENU_ITEM ALFA "o3nav_refresh_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "o3nav_ok_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "o3nav_hist_item" }
}
BUTTON { NAME o3nav_show_mount_points TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Show &mount points" POSITION 1 21 24 }
BUTTON { NAME o3nav_ok LABEL "&Choose" POSITION 44 21 14 PARAM o3nav_ok_item }
BUTTON { NAME o3nav_histo LABEL "Status: " POSITION 1 23 58 PARAM o3nav_hist_item }
POINT { NAME o3nav_p1 POSITION 1 3 }
POINT { NAME o3nav_p2 POSITION 58 19 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME o3nav_nav TYPE NAVIGATOR LIST o3nav_list1 DOT1 o3nav_p1 DOT2 o3nav_p2 }
SCREEN {
  NAME o3nav_win
  POSITION 8 2 68 27
  TITLE "Browse the backup server"
  WINPROC o3nav_win_proc
  TOOLBAR o3nav_local_lst
  SPEC_OBJ o3nav_nav
  BUTTON o3nav_show_mount_points
  BUTTON o3nav_ok
  BUTTON o3nav_histo
}
POINT { NAME o3navhst_p1 POSITION 1 3 }
POINT { NAME o3navhst_p2 POSITION 58 16 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME o3navhst_histo TYPE SELLIST LIST o3navhst_histolst DOT1 o3navhst_p1 DOT2 o3navhst_p2 }
SCREEN {
  NAME o3navhst_win
  POSITION 10 4 69 21
  TITLE "Browse the backup server: messages"
  WINPROC o3navhst_win_proc
  SPEC_OBJ o3navhst_histo
}
BUTTON { NAME filter_bexact TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Is &exactly" POSITION 2 3 16 }
BUTTON { NAME filter_bcontain TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "&Contains" POSITION 2 5 16 }
BUTTON { NAME filter_bfinish TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Ends &with" POSITION 2 7 16 }
BUTTON { NAME filter_bstart TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "&Starts with" POSITION 2 9 16 }
ZONE { NAME filter_zexact POSITION 20 3 36 }
ZONE { NAME filter_zcontain POSITION 20 5 36 }
ZONE { NAME filter_zfinish POSITION 20 7 36 }
ZONE { NAME filter_zstart POSITION 20 9 36 }
ZONE { NAME filter_sresult TYPE LABEL POSITION 2 13 56 }
MENU {
  NAME filter_menu
  ITEM { NAME filter_ok_item LABEL "&OK" FUNCTION ok }
}
LIST {
  NAME filter_local_lst
  ITEM { PROPERTY MENU_ITEM ALFA "filter_ok_item" }
}
BUTTON { NAME filter_ok LABEL "&OK" POSITION 2 15 12 PARAM filter_ok_item }
SCREEN {
  NAME filter_win
  POSITION 10 6 69 23
  TITLE "File-name filter"
  WINPROC filter_win_proc
  TOOLBAR filter_local_lst
  TEXT 0 2 11 "Expression"
  BUTTON filter_bexact
  BUTTON filter_bcontain
  BUTTON filter_bfinish
  BUTTON filter_bstart
  ZONE filter_zexact
  ZONE filter_zcontain
  ZONE filter_zfinish
  ZONE filter_zstart
  ZONE filter_sresult
  BUTTON filter_ok
}

# ---- The backup-database navigator dbnavsc_win.
LIST { NAME $dbnavsc_bkp_list }
LIST {
  NAME $dbnavsc_res_list
  PROPERTY MAINPROP ALFA "FULLNAME"
}
LIST {
  NAME dbnavsc_nav_list
  PROPERTY COMM_NUM ALFA "11"
  PROPERTY STARTDIR ALFA ":"
  PROPERTY RESULT_LIST ALFA "$dbnavsc_res_list"
  PROPERTY SELECTALL ALFA "1"
  PROPERTY TITLE ALFA "Backup database"
}
MENU {
  NAME dbnavsc_menu
  ITEM { NAME dbnavsc_it1 LABEL "&History of the element" FUNCTION dbnavsc_cpt_info }
  ITEM { NAME dbnavsc_it2 LABEL "&Search" FUNCTION dbnavsc_cpt_search }
  ITEM { NAME dbnavsc_it3 LABEL "&Refresh" FUNCTION userfunc PARAM "refresh" }
  ITEM { NAME dbnavsc_it4 LABEL "&Done" FUNCTION ok }
}
LIST {
  NAME dbnavsc_local_lst
  ITEM { PROPERTY MENU_ITEM ALFA "dbnavsc_it1" }
  ITEM { PROPERTY MENU_ITEM ALFA "dbnavsc_it2" }
  ITEM { PROPERTY MENU_ITEM ALFA "dbnavsc_it3" }
  ITEM { PROPERTY MENU_ITEM ALFA "dbnavsc_it4" }
}
ZONE { NAME dbnavsc_zl1 TYPE LABEL POSITION 14 3 44 }
ZONE { NAME dbnavsc_zl2 TYPE LABEL POSITION 14 7 44 }
BUTTON { NAME dbnavsc_bt1 LABEL "F&irst" POSITION 60 3 8 }
BUTTON { NAME dbnavsc_bt2 LABEL "To &end" POSITION 69 3 8 }
BUTTON { NAME dbnavsc_bt3 LABEL "To &start" POSITION 60 7 8 }
BUTTON { NAME dbnavsc_bt4 LABEL "&Last" POSITION 69 7 8 }
ZONE { NAME dbnavsc_sl5 TYPE LABEL DEFAULT "Version of" POSITION 1 28 12 }
ZONE { NAME dbnavsc_zl5 TYPE LABEL POSITION 14 28 40 }
ZONE { NAME dbnavsc_zl4 TYPE LABEL POSITION 1 30 76 }
BUTTON { NAME dbnavsc_info LABEL "&History" POSITION 60 28 17 PARAM dbnavsc_it1 }
BUTTON { NAME dbnavsc_ok LABEL "&Done" POSITION 60 32 17 PARAM dbnavsc_it4 }
POINT { NAME dbnavsc_sb1_p1 POSITION 1 5 }
POINT { NAME dbnavsc_sb1_p2 POSITION 58 6 }
POINT { NAME dbnavsc_sb2_p1 POSITION 1 9 }
POINT { NAME dbnavsc_sb2_p2 POSITION 58 10 }
POINT { NAME dbnavsc_p1 POSITION 1 11 }
POINT { NAME dbnavsc_p2 POSITION 77 26 }
NB_SPECIAL_OBJECTS 3
SPEC_OBJ { NAME dbnavsc_sb1 TYPE SCROLLBAR DOT1 dbnavsc_sb1_p1 DOT2 dbnavsc_sb1_p2 }
SPEC_OBJ { NAME dbnavsc_sb2 TYPE SCROLLBAR DOT1 dbnavsc_sb2_p1 DOT2 dbnavsc_sb2_p2 }
SPEC_OBJ { NAME dbnavsc_nav1 TYPE NAVIGATOR LIST dbnavsc_nav_list DOT1 dbnavsc_p1 DOT2 dbnavsc_p2 }
SCREEN {
  NAME dbnavsc_win
  POSITION 2 12 80 46
  TITLE "Backup database"
  WINPROC dbnavsc_win_proc
  TOOLBAR dbnavsc_local_lst
  TEXT 0 1 3 "From"
  TEXT 0 1 7 "To"
  ZONE dbnavsc_zl1
  ZONE dbnavsc_zl2
  BUTTON dbnavsc_bt1
  BUTTON dbnavsc_bt2
  BUTTON dbnavsc_bt3
  BUTTON dbnavsc_bt4
  SPEC_OBJ dbnavsc_sb1
  SPEC_OBJ dbnavsc_sb2
  SPEC_OBJ dbnavsc_nav1
  ZONE dbnavsc_sl5
  ZONE dbnavsc_zl5
  ZONE dbnavsc_zl4
  BUTTON dbnavsc_info
  BUTTON dbnavsc_ok
}

# ---- The restore search by expression rstfilt_win with its history window.
LIST {
  NAME rstfilt_sel1_lst
  PROPERTY MAINPROP ALFA "FULLNAME"
  PROPERTY NOSORT ALFA "1"
}
LIST { NAME rstfilhst_histolst }
MENU {
  NAME rstfilt_menu
  ITEM { NAME rstfilt_search_item LABEL "&Search" FUNCTION ok }
  ITEM { NAME rstfilt_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen rstfilhst_win" }
}
LIST {
  NAME rstfilt_local_lst
  ITEM { PROPERTY MENU_ITEM ALFA "rstfilt_search_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "rstfilt_hist_item" }
}
ZONE { NAME rstfilt_pathname POSITION 14 3 44 }
BUTTON { NAME rstfilt_bexact TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Is &exactly" POSITION 2 5 16 }
BUTTON { NAME rstfilt_bcontain TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "&Contains" POSITION 2 7 16 }
BUTTON { NAME rstfilt_bfinish TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Ends &with" POSITION 2 9 16 }
BUTTON { NAME rstfilt_bstart TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "S&tarts with" POSITION 2 11 16 }
ZONE { NAME rstfilt_zexact POSITION 20 5 38 }
ZONE { NAME rstfilt_zcontain POSITION 20 7 38 }
ZONE { NAME rstfilt_zfinish POSITION 20 9 38 }
ZONE { NAME rstfilt_zstart POSITION 20 11 38 }
ZONE { NAME rstfilt_sresult TYPE LABEL POSITION 14 13 44 }
BUTTON { NAME rstfilt_ok LABEL "&Search" POSITION 2 24 12 PARAM rstfilt_search_item }
BUTTON { NAME rstfilt_histo LABEL "Status: " POSITION 16 24 42 PARAM rstfilt_hist_item }
POINT { NAME rstfilt_p1 POSITION 1 15 }
POINT { NAME rstfilt_p2 POSITION 58 22 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME rstfilt_sel1 TYPE SELLIST LIST rstfilt_sel1_lst DOT1 rstfilt_p1 DOT2 rstfilt_p2 }
SCREEN {
  NAME rstfilt_win
  POSITION 6 2 65 28
  TITLE "Search the backups"
  WINPROC rstfilt_win_proc
  TOOLBAR rstfilt_local_lst
  TEXT 0 1 3 "Under"
  TEXT 0 1 13 "Expression"
  ZONE rstfilt_pathname
  BUTTON rstfilt_bexact
  BUTTON rstfilt_bcontain
  BUTTON rstfilt_bfinish
  BUTTON rstfilt_bstart
  ZONE rstfilt_zexact
  ZONE rstfilt_zcontain
  ZONE rstfilt_zfinish
  ZONE rstfilt_zstart
  ZONE rstfilt_sresult
  SPEC_OBJ rstfilt_sel1
  BUTTON rstfilt_ok
  BUTTON rstfilt_histo
}
POINT { NAME rstfilhst_p1 POSITION 1 3 }
POINT { NAME rstfilhst_p2 POSITION 58 16 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME rstfilhst_histo TYPE SELLIST LIST rstfilhst_histolst DOT1 rstfilhst_p1 DOT2 rstfilhst_p2 }
SCREEN {
  NAME rstfilhst_win
  POSITION 8 4 67 21
  TITLE "Search the backups: messages"
  WINPROC rstfilhst_win_proc
  SPEC_OBJ rstfilhst_histo
}
# ---- savepacks: the list, the contents of the current savepack, a new savepack ----
LIST {
  NAME spklist
  PROPERTY MAINPROP ALFA "NAME"
  PROPERTY MODE ALFA "3"
}
LIST {
  NAME spk2_list
  PROPERTY MAINPROP ALFA "NAME"
  PROPERTY NOSORT ALFA "1"
  PROPERTY MODE ALFA "3"
}
LIST {
  NAME spkspklist
  PROPERTY MAINPROP ALFA "NAME"
}
MENU {
  NAME spk_menu
  ITEM { NAME spkitem1 LABEL "&New savepack" FUNCTION userfunc PARAM "open_screen createspk_win" }
  ITEM { NAME spkitem2 LABEL "&Remove savepacks" FUNCTION userfunc PARAM "spkdelet" }
  ITEM { NAME spkitem3 LABEL "&Contents" FUNCTION userfunc PARAM "open_screen spk2_win" }
}
BUTTON { NAME spk_create LABEL "&New" POSITION 2 19 10 PARAM spkitem1 }
BUTTON { NAME spk_delete LABEL "&Remove" POSITION 14 19 10 PARAM spkitem2 }
BUTTON { NAME spk_sel2 LABEL "&Contents" POSITION 26 19 12 PARAM spkitem3 }
POINT { NAME spk_p1 POSITION 2 3 }
POINT { NAME spk_p2 POSITION 40 17 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ {
  NAME spk_sel1
  TYPE SELLIST
  LIST spklist
  DOT1 spk_p1
  DOT2 spk_p2
}
SCREEN {
  NAME spk_win
  POSITION 4 4 48 27
  TITLE "Savepacks"
  WINPROC spk_win_proc
  BUTTON spk_create
  BUTTON spk_delete
  BUTTON spk_sel2
  SPEC_OBJ spk_sel1
}
MENU {
  NAME spk2_menu
  ITEM { NAME spkdit1 LABEL "&New element" FUNCTION userfunc PARAM "open_screen createtree_win" }
  ITEM { NAME spkdit3 LABEL "&Remove elements" FUNCTION userfunc PARAM "spkdetdelete" }
  ITEM { NAME spkdit4 LABEL "&Options" FUNCTION userfunc PARAM "open_screen spktreeopt_win" }
  ITEM { NAME spkdit5 LABEL "&Advanced options" FUNCTION userfunc PARAM "open_screen spktreeadvopt_win" }
  ITEM { NAME spkdit6 LABEL "&Trees" FUNCTION userfunc PARAM "open_screen spktree_win" }
  ITEM { NAME spkdit7 LABEL "&Browse trees" FUNCTION userfunc PARAM "open_screen spknav" }
}
BUTTON { NAME spk2_create LABEL "&New" POSITION 2 19 10 PARAM spkdit1 }
BUTTON { NAME spk2_delete LABEL "&Remove" POSITION 14 19 10 PARAM spkdit3 }
BUTTON { NAME spk2_sel2 LABEL "&Options" POSITION 26 19 10 PARAM spkdit4 }
BUTTON { NAME spk2_advopt LABEL "&Advanced" POSITION 38 19 10 PARAM spkdit5 }
BUTTON { NAME spk2_trees LABEL "&Trees" POSITION 50 19 10 PARAM spkdit6 }
BUTTON { NAME spk2_nav LABEL "&Browse" POSITION 62 19 10 PARAM spkdit7 }
POINT { NAME spk2_p1 POSITION 2 3 }
POINT { NAME spk2_p2 POSITION 60 17 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ {
  NAME spk2_sel
  TYPE SELLIST
  LIST spk2_list
  DOT1 spk2_p1
  DOT2 spk2_p2
}
SCREEN {
  NAME spk2_win
  POSITION 8 12 82 35
  TITLE "Savepack contents"
  WINPROC spk2_win_proc
  BUTTON spk2_create
  BUTTON spk2_delete
  BUTTON spk2_sel2
  BUTTON spk2_advopt
  BUTTON spk2_trees
  BUTTON spk2_nav
  SPEC_OBJ spk2_sel
}
ZONE { NAME createspk_zl1 POSITION 12 3 28 }
POINT { NAME createspk_p1 POSITION 2 5 }
POINT { NAME createspk_p2 POSITION 40 14 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ {
  NAME createspk_sel1
  TYPE SELLIST
  LIST spklist
  DOT1 createspk_p1
  DOT2 createspk_p2
}
SCREEN {
  NAME createspk_win
  POSITION 10 8 56 25
  TITLE "New savepack"
  WINPROC createspk_win_proc
  TEXT 0 2 3 "Name"
  ZONE createspk_zl1
  SPEC_OBJ createspk_sel1
}
# ---- savepack elements: a new element, an element's options and advanced options,
# the trees of a savepack; the element windows' choices, "DEFAULT" for a property the
# element leaves to its savepack ----
LIST {
  NAME createtree_type_list
  PROPERTY NOSORT ALFA "1"
  ITEM { PROPERTY NAME ALFA "TREE" }
  ITEM { PROPERTY NAME ALFA "OBJECT" }
  ITEM { PROPERTY NAME ALFA "RAW" }
  ITEM { PROPERTY NAME ALFA "SAVEPACK" }
}
LIST {
  NAME spktreeopt_type_list
  PROPERTY NOSORT ALFA "1"
  ITEM { PROPERTY NAME ALFA "TREE" }
  ITEM { PROPERTY NAME ALFA "OBJECT" }
  ITEM { PROPERTY NAME ALFA "RAW" }
}
LIST {
  NAME spkelem_comp_list
  PROPERTY NOSORT ALFA "1"
  ITEM { PROPERTY NAME ALFA "DEFAULT" }
  ITEM { PROPERTY NAME ALFA "ANY_COMPRESS" }
  ITEM { PROPERTY NAME ALFA "LZ1_COMPRESS" }
  ITEM { PROPERTY NAME ALFA "LZ3_3_COMPRESS" }
  ITEM { PROPERTY NAME ALFA "NO_COMPRESS" }
}
LIST {
  NAME spkelem_cryp_list
  PROPERTY NOSORT ALFA "1"
  ITEM { PROPERTY NAME ALFA "DEFAULT" }
  ITEM { PROPERTY NAME ALFA "ANY_CRYPT" }
  ITEM { PROPERTY NAME ALFA "DES_CRYPT" }
  ITEM { PROPERTY NAME ALFA "FISH_CRYPT" }
  ITEM { PROPERTY NAME ALFA "NO_CRYPT" }
}
LIST {
  NAME spkelem_retry_list
  PROPERTY NOSORT ALFA "1"
  ITEM { PROPERTY NAME ALFA "DEFAULT" }
  ITEM { PROPERTY NAME ALFA "0" }
  ITEM { PROPERTY NAME ALFA "1" }
  ITEM { PROPERTY NAME ALFA "2" }
  ITEM { PROPERTY NAME ALFA "3" }
  ITEM { PROPERTY NAME ALFA "4" }
  ITEM { PROPERTY NAME ALFA "5" }
  ITEM { PROPERTY NAME ALFA "6" }
  ITEM { PROPERTY NAME ALFA "7" }
  ITEM { PROPERTY NAME ALFA "8" }
  ITEM { PROPERTY NAME ALFA "9" }
  ITEM { PROPERTY NAME ALFA "10" }
}
LIST {
  NAME spkelem_bool_list
  PROPERTY NOSORT ALFA "1"
  ITEM { PROPERTY NAME ALFA "DEFAULT" }
  ITEM { PROPERTY NAME ALFA "0" }
  ITEM { PROPERTY NAME ALFA "1" }
}
LIST {
  NAME spkelem_fs_list
  PROPERTY NOSORT ALFA "1"
  ITEM { PROPERTY NAME ALFA "DEFAULT" }
  ITEM { PROPERTY NAME ALFA "NORMAL_FS" }
  ITEM { PROPERTY NAME ALFA "ALL_FS" }
  ITEM { PROPERTY NAME ALFA "ALL_EXCEPT_NFS" }
}
LIST {
  NAME spktree_list
  PROPERTY MAINPROP ALFA "NAME"
  PROPERTY NOSORT ALFA "1"
}
ZONE { NAME createtree_xztype TYPE XZINLIST POSITION 18 3 20 PARAM "createtree_type_list:NAME:NAME" }
ZONE { NAME createtree_labname TYPE LABEL DEFAULT "Path" POSITION 2 5 14 }
ZONE { NAME createtree_zname POSITION 18 5 30 }
BUTTON { NAME createtree_bfile LABEL "..." POSITION 50 5 5 }
ZONE { NAME createtree_labspk TYPE LABEL DEFAULT "Savepack" POSITION 2 5 14 }
ZONE { NAME createtree_xzspk TYPE XZINLIST POSITION 18 5 30 PARAM "spkspklist:NAME:NAME" }
ZONE { NAME createtree_sl_bobj TYPE LABEL DEFAULT "Backup command" POSITION 2 7 14 }
ZONE { NAME createtree_zl_bobj POSITION 18 7 37 }
ZONE { NAME createtree_sl_robj TYPE LABEL DEFAULT "Restore command" POSITION 2 9 14 }
ZONE { NAME createtree_zl_robj POSITION 18 9 37 }
MENU {
  NAME createtree_menu
  ITEM { NAME createtree_ok_item LABEL "&OK" FUNCTION ok }
}
BUTTON { NAME createtree_ok LABEL "&OK" POSITION 45 20 10 PARAM createtree_ok_item }
POINT { NAME createtree_p1 POSITION 2 11 }
POINT { NAME createtree_p2 POSITION 55 18 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ {
  NAME createtree_sel
  TYPE SELLIST
  LIST spk2_list
  DOT1 createtree_p1
  DOT2 createtree_p2
}
SCREEN {
  NAME createtree_win
  POSITION 10 8 70 31
  TITLE "Create tree"
  WINPROC createtree_win_proc
  TEXT 0 2 3 "Kind"
  ZONE createtree_xztype
  ZONE createtree_labname
  ZONE createtree_zname
  BUTTON createtree_bfile
  ZONE createtree_labspk
  ZONE createtree_xzspk
  ZONE createtree_sl_bobj
  ZONE createtree_zl_bobj
  ZONE createtree_sl_robj
  ZONE createtree_zl_robj
  BUTTON createtree_ok
  SPEC_OBJ createtree_sel
}
ZONE { NAME spktreeopt_xztype TYPE XZINLIST POSITION 18 1 20 PARAM "spktreeopt_type_list:NAME:NAME" }
ZONE { NAME spktreeopt_slname TYPE LABEL DEFAULT "Path" POSITION 2 3 14 }
ZONE { NAME spktreeopt_zname POSITION 18 3 38 }
BUTTON { NAME spktreeopt_bfile LABEL "..." POSITION 58 3 5 }
ZONE { NAME spktreeopt_zl1 POSITION 18 5 45 }
ZONE { NAME spktreeopt_zl5 POSITION 18 7 8 }
ZONE { NAME spktreeopt_zlpriority POSITION 38 7 8 }
ZONE { NAME spktreeopt_zlchain POSITION 55 7 8 }
ZONE { NAME spktreeopt_zl2 POSITION 18 9 34 }
BUTTON { NAME spktreeopt_cb1 TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "R&un" POSITION 54 9 9 }
ZONE { NAME spktreeopt_zl4 POSITION 18 11 34 }
BUTTON { NAME spktreeopt_cb2 TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Ru&n" POSITION 54 11 9 }
ZONE { NAME spktreeopt_slcomp TYPE LABEL DEFAULT "Compression" POSITION 2 13 14 }
ZONE { NAME spktreeopt_xzcomp TYPE XZINLIST POSITION 18 13 18 PARAM "spkelem_comp_list:NAME:NAME" }
ZONE { NAME spktreeopt_slcryp TYPE LABEL DEFAULT "Encryption" POSITION 38 13 10 }
ZONE { NAME spktreeopt_xzcryp TYPE XZINLIST POSITION 49 13 14 PARAM "spkelem_cryp_list:NAME:NAME" }
ZONE { NAME spktreeopt_sl_bobj TYPE LABEL DEFAULT "Backup command" POSITION 2 15 14 }
ZONE { NAME spktreeopt_zl_bobj POSITION 18 15 45 }
ZONE { NAME spktreeopt_sl_robj TYPE LABEL DEFAULT "Restore command" POSITION 2 17 14 }
ZONE { NAME spktreeopt_zl_robj POSITION 18 17 45 }
MENU {
  NAME spktreeopt_menu
  ITEM { NAME spktreeopt_ok_item LABEL "&OK" FUNCTION ok }
}
BUTTON { NAME spktreeopt_ok LABEL "&OK" POSITION 53 20 10 PARAM spktreeopt_ok_item }
POINT { NAME spktreeopt_p1 POSITION 66 1 }
POINT { NAME spktreeopt_p2 POSITION 92 18 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ {
  NAME spktreeopt_sel
  TYPE SELLIST
  LIST spk2_list
  DOT1 spktreeopt_p1
  DOT2 spktreeopt_p2
}
SCREEN {
  NAME spktreeopt_win
  POSITION 4 12 100 35
  TITLE "Element options"
  WINPROC spktreeopt_win_proc
  TEXT 0 2 1 "Kind"
  TEXT 0 2 5 "Comment"
  TEXT 0 2 7 "Family"
  TEXT 0 28 7 "Priority"
  TEXT 0 48 7 "Chain"
  TEXT 0 2 9 "Command before"
  TEXT 0 2 11 "Command after"
  ZONE spktreeopt_xztype
  ZONE spktreeopt_slname
  ZONE spktreeopt_zname
  BUTTON spktreeopt_bfile
  ZONE spktreeopt_zl1
  ZONE spktreeopt_zl5
  ZONE spktreeopt_zlpriority
  ZONE spktreeopt_zlchain
  ZONE spktreeopt_zl2
  BUTTON spktreeopt_cb1
  ZONE spktreeopt_zl4
  BUTTON spktreeopt_cb2
  ZONE spktreeopt_slcomp
  ZONE spktreeopt_xzcomp
  ZONE spktreeopt_slcryp
  ZONE spktreeopt_xzcryp
  ZONE spktreeopt_sl_bobj
  ZONE spktreeopt_zl_bobj
  ZONE spktreeopt_sl_robj
  ZONE spktreeopt_zl_robj
  BUTTON spktreeopt_ok
  SPEC_OBJ spktreeopt_sel
}
ZONE { NAME spktreeadvopt_slretry TYPE LABEL DEFAULT "Retries" POSITION 2 1 16 }
ZONE { NAME spktreeadvopt_xzretry TYPE XZINLIST POSITION 20 1 12 PARAM "spkelem_retry_list:NAME:NAME" }
ZONE { NAME spktreeadvopt_slsymb TYPE LABEL DEFAULT "Symbolic links" POSITION 2 3 16 }
ZONE { NAME spktreeadvopt_xzsymb TYPE XZINLIST POSITION 20 3 12 PARAM "spkelem_bool_list:NAME:NAME" }
ZONE { NAME spktreeadvopt_slfolfs TYPE LABEL DEFAULT "Other file systems" POSITION 34 3 18 }
ZONE { NAME spktreeadvopt_xzfolfs TYPE XZINLIST POSITION 53 3 12 PARAM "spkelem_bool_list:NAME:NAME" }
ZONE { NAME spktreeadvopt_slfs TYPE LABEL DEFAULT "File systems" POSITION 2 5 16 }
ZONE { NAME spktreeadvopt_xzfs TYPE XZINLIST POSITION 20 5 20 PARAM "spkelem_fs_list:NAME:NAME" }
ZONE { NAME spktreeadvopt_slatime TYPE LABEL DEFAULT "Access time" POSITION 2 7 16 }
ZONE { NAME spktreeadvopt_xzatime TYPE XZINLIST POSITION 20 7 12 PARAM "spkelem_bool_list:NAME:NAME" }
ZONE { NAME spktreeadvopt_slposixacl TYPE LABEL DEFAULT "POSIX ACL" POSITION 34 7 18 }
ZONE { NAME spktreeadvopt_xzposixacl TYPE XZINLIST POSITION 53 7 12 PARAM "spkelem_bool_list:NAME:NAME" }
BUTTON { NAME spktreeadvopt_okudr_check TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Needed for a disaster &recovery" POSITION 2 9 40 }
ZONE { NAME spktreeadvopt_sl_find TYPE LABEL DEFAULT "Filter" POSITION 2 11 16 }
ZONE { NAME spktreeadvopt_zl_find POSITION 20 11 45 }
ZONE { NAME spktreeadvopt_sl_irex TYPE LABEL DEFAULT "Include" POSITION 2 13 16 }
ZONE { NAME spktreeadvopt_zl_irex POSITION 20 13 38 }
BUTTON { NAME spktreeadvopt_bincl LABEL "..." POSITION 60 13 5 }
ZONE { NAME spktreeadvopt_sl_erex TYPE LABEL DEFAULT "Exclude" POSITION 2 15 16 }
ZONE { NAME spktreeadvopt_zl_erex POSITION 20 15 38 }
BUTTON { NAME spktreeadvopt_bexcl LABEL "..." POSITION 60 15 5 }
ZONE { NAME spktreeadvopt_spkwarn TYPE LABEL DEFAULT "A savepack reference has the options of its own savepack" POSITION 2 17 63 }
MENU {
  NAME spktreeadvopt_menu
  ITEM { NAME spktreeadvopt_ok_item LABEL "&OK" FUNCTION ok }
}
BUTTON { NAME spktreeadvopt_ok LABEL "&OK" POSITION 55 20 10 PARAM spktreeadvopt_ok_item }
POINT { NAME spktreeadvopt_p1 POSITION 68 1 }
POINT { NAME spktreeadvopt_p2 POSITION 94 18 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ {
  NAME spktreeadvopt_sel
  TYPE SELLIST
  LIST spk2_list
  DOT1 spktreeadvopt_p1
  DOT2 spktreeadvopt_p2
}
SCREEN {
  NAME spktreeadvopt_win
  POSITION 4 12 102 35
  TITLE "Element advanced options"
  WINPROC spktreeadvopt_win_proc
  ZONE spktreeadvopt_slretry
  ZONE spktreeadvopt_xzretry
  ZONE spktreeadvopt_slsymb
  ZONE spktreeadvopt_xzsymb
  ZONE spktreeadvopt_slfolfs
  ZONE spktreeadvopt_xzfolfs
  ZONE spktreeadvopt_slfs
  ZONE spktreeadvopt_xzfs
  ZONE spktreeadvopt_slatime
  ZONE spktreeadvopt_xzatime
  ZONE spktreeadvopt_slposixacl
  ZONE spktreeadvopt_xzposixacl
  BUTTON spktreeadvopt_okudr_check
  ZONE spktreeadvopt_sl_find
  ZONE spktreeadvopt_zl_find
  ZONE spktreeadvopt_sl_irex
  ZONE spktreeadvopt_zl_irex
  BUTTON spktreeadvopt_bincl
  ZONE spktreeadvopt_sl_erex
  ZONE spktreeadvopt_zl_erex
  BUTTON spktreeadvopt_bexcl
  ZONE spktreeadvopt_spkwarn
  BUTTON spktreeadvopt_ok
  SPEC_OBJ spktreeadvopt_sel
}
MENU {
  NAME spktree_menu
  ITEM { NAME spktree_ok_item LABEL "&OK" FUNCTION ok }
}
BUTTON { NAME spktree_ok LABEL "&OK" POSITION 60 19 10 PARAM spktree_ok_item }
POINT { NAME spktree_p1 POSITION 2 3 }
POINT { NAME spktree_p2 POSITION 26 17 }
POINT { NAME spktree_p3 POSITION 28 3 }
POINT { NAME spktree_p4 POSITION 70 17 }
NB_SPECIAL_OBJECTS 2
SPEC_OBJ {
  NAME spktree_sel1
  TYPE SELLIST
  LIST spklist
  DOT1 spktree_p1
  DOT2 spktree_p2
}
SPEC_OBJ {
  NAME spktree_sel2
  TYPE SELLIST
  LIST spktree_list
  DOT1 spktree_p3
  DOT2 spktree_p4
}
SCREEN {
  NAME spktree_win
  POSITION 6 12 80 35
  TITLE "Trees of a savepack"
  WINPROC spktree_win_proc
  BUTTON spktree_ok
  SPEC_OBJ spktree_sel1
  SPEC_OBJ spktree_sel2
}
# ---- savepacks: the tree navigator spknav and the file chooser spkfile_win ----
LIST {
  NAME spknav_list
  PROPERTY COMM_NUM ALFA "10"
  PROPERTY MODE ALFA "3"
  PROPERTY SELECTALL ALFA "1"
  PROPERTY RESULT_LIST ALFA "spknav_res_list"
  PROPERTY STARTDIR ALFA ":"
}
LIST { NAME spknav_res_list }
MENU {
  NAME spknav_menu
  ITEM { NAME spknav_refresh_item LABEL "&Refresh" FUNCTION userfunc PARAM "refresh" }
  ITEM { NAME spknav_ok_item LABEL "&Keep these trees" FUNCTION ok }
  ITEM { NAME spknav_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen o3navhst_win" }
}
LIST {
  NAME spknav_local_lst
  ITEM { PROPERTY MENU_ITEM ALFA "spknav_refresh_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "spknav_ok_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "spknav_hist_item" }
}
BUTTON { NAME show_mount_points TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Show &mount points" POSITION 1 21 24 }
BUTTON { NAME spknav_ok LABEL "&Keep" POSITION 44 21 14 PARAM spknav_ok_item }
BUTTON { NAME spknav_histo LABEL "Status: " POSITION 1 23 58 PARAM spknav_hist_item }
POINT { NAME spknav_p1 POSITION 1 3 }
POINT { NAME spknav_p2 POSITION 58 19 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME spknav_tree TYPE NAVIGATOR LIST spknav_list DOT1 spknav_p1 DOT2 spknav_p2 }
SCREEN {
  NAME spknav
  POSITION 8 2 70 28
  TITLE "Trees of the savepack"
  WINPROC spknav_proc
  TOOLBAR spknav_local_lst
  SPEC_OBJ spknav_tree
  BUTTON show_mount_points
  BUTTON spknav_ok
  BUTTON spknav_histo
}
LIST {
  NAME spkfile_list
  PROPERTY COMM_NUM ALFA "10"
  PROPERTY MODE ALFA "2"
  PROPERTY STARTDIR ALFA ":"
}
BUTTON { NAME spkfile_show_mount_points TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Show &mount points" POSITION 1 23 24 }
POINT { NAME spkfile_p1 POSITION 1 3 }
POINT { NAME spkfile_p2 POSITION 58 22 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME spkfile_tree TYPE NAVIGATOR LIST spkfile_list DOT1 spkfile_p1 DOT2 spkfile_p2 }
SCREEN {
  NAME spkfile_win
  POSITION 10 4 72 30
  TITLE "Choose a path"
  WINPROC spkfile_win_proc
  SPEC_OBJ spkfile_tree
  BUTTON spkfile_show_mount_points
}
# ---- savepacks: the options and the advanced options of the current savepack ----
# Value words of the savepack options (the element windows' lists offer "DEFAULT"
# besides); the retries share the element windows' list, where "DEFAULT" leaves
# the property out at both levels.
LIST {
  NAME spk_complist
  PROPERTY NOSORT ALFA "1"
  ITEM { PROPERTY NAME ALFA "ANY_COMPRESS" }
  ITEM { PROPERTY NAME ALFA "LZ1_COMPRESS" }
  ITEM { PROPERTY NAME ALFA "LZ3_3_COMPRESS" }
  ITEM { PROPERTY NAME ALFA "NO_COMPRESS" }
}
LIST {
  NAME spk_cryplist
  PROPERTY NOSORT ALFA "1"
  ITEM { PROPERTY NAME ALFA "ANY_CRYPT" }
  ITEM { PROPERTY NAME ALFA "DES_CRYPT" }
  ITEM { PROPERTY NAME ALFA "FISH_CRYPT" }
  ITEM { PROPERTY NAME ALFA "NO_CRYPT" }
}
# Links, other file systems, access time and ACL: shown as words, stored "1" or "0".
LIST {
  NAME spk_onofflist
  PROPERTY NOSORT ALFA "1"
  ITEM { PROPERTY LABEL ALFA "No" PROPERTY NAME ALFA "0" }
  ITEM { PROPERTY LABEL ALFA "Yes" PROPERTY NAME ALFA "1" }
}
LIST {
  NAME spk_fslist
  PROPERTY NOSORT ALFA "1"
  ITEM { PROPERTY NAME ALFA "NORMAL_FS" }
  ITEM { PROPERTY NAME ALFA "ALL_FS" }
  ITEM { PROPERTY NAME ALFA "ALL_EXCEPT_NFS" }
}
ZONE { NAME spkopt_zl2 POSITION 42 3 30 }
BUTTON { NAME spkopt_cb1 TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Run the command &before" POSITION 26 5 32 }
ZONE { NAME spkopt_zl3 POSITION 42 7 30 }
BUTTON { NAME spkopt_cb2 TYPE CHECK_BUTTON IMAGE check-on.rgb check-on.rgb 13 13 1 check-off.rgb LABEL "Run the command &after" POSITION 26 9 32 }
ZONE { NAME spkopt_xzcomp TYPE XZINLIST POSITION 42 11 24 PARAM "spk_complist:NAME" }
ZONE { NAME spkopt_xzcryp TYPE XZINLIST POSITION 42 13 24 PARAM "spk_cryplist:NAME" }
ZONE { NAME spkopt_zl1 POSITION 42 15 30 }
MENU {
  NAME spkopt_menu
  ITEM { NAME spkopt_ok_item LABEL "&OK" FUNCTION ok }
  ITEM { NAME spkopt_adv_item LABEL "A&dvanced" FUNCTION userfunc PARAM "open_screen spkadvopt_win" }
}
LIST {
  NAME spkopt_local_lst
  ITEM { PROPERTY MENU_ITEM ALFA "spkopt_ok_item" }
  ITEM { PROPERTY MENU_ITEM ALFA "spkopt_adv_item" }
}
BUTTON { NAME spkopt_ok LABEL "&OK" POSITION 26 18 10 PARAM spkopt_ok_item }
BUTTON { NAME spkopt_adv LABEL "A&dvanced" POSITION 38 18 12 PARAM spkopt_adv_item }
POINT { NAME spkopt_p1 POSITION 2 3 }
POINT { NAME spkopt_p2 POSITION 24 18 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ {
  NAME spkopt_sel1
  TYPE SELLIST
  LIST spklist
  DOT1 spkopt_p1
  DOT2 spkopt_p2
}
SCREEN {
  NAME spkopt_win
  POSITION 6 12 82 34
  TITLE "Savepack options"
  WINPROC spkopt_win_proc
  TOOLBAR spkopt_local_lst
  TEXT 0 26 3 "Command before"
  TEXT 0 26 7 "Command after"
  TEXT 0 26 11 "Compression"
  TEXT 0 26 13 "Encryption"
  TEXT 0 26 15 "Comment"
  ZONE spkopt_zl2
  BUTTON spkopt_cb1
  ZONE spkopt_zl3
  BUTTON spkopt_cb2
  ZONE spkopt_xzcomp
  ZONE spkopt_xzcryp
  ZONE spkopt_zl1
  BUTTON spkopt_ok
  BUTTON spkopt_adv
  SPEC_OBJ spkopt_sel1
}
ZONE { NAME spkadvopt_xzretry TYPE XZINLIST POSITION 48 3 12 PARAM "spkelem_retry_list:NAME" }
ZONE { NAME spkadvopt_xzsymb TYPE XZINLIST POSITION 48 5 12 PARAM "spk_onofflist:LABEL:NAME" }
ZONE { NAME spkadvopt_xzfolfs TYPE XZINLIST POSITION 48 7 12 PARAM "spk_onofflist:LABEL:NAME" }
ZONE { NAME spkadvopt_xzfs TYPE XZINLIST POSITION 48 9 20 PARAM "spk_fslist:NAME" }
ZONE { NAME spkadvopt_xzatime TYPE XZINLIST POSITION 48 11 12 PARAM "spk_onofflist:LABEL:NAME" }
ZONE { NAME spkadvopt_xzposixacl TYPE XZINLIST POSITION 48 13 12 PARAM "spk_onofflist:LABEL:NAME" }
ZONE { NAME spkadvopt_zlfind POSITION 48 15 26 }
ZONE { NAME spkadvopt_zlireg POSITION 48 17 20 }
ZONE { NAME spkadvopt_zlereg POSITION 48 19 20 }
BUTTON { NAME spkadvopt_bincl LABEL "..." POSITION 70 17 5 }
BUTTON { NAME spkadvopt_bexcl LABEL "..." POSITION 70 19 5 }
MENU {
  NAME spkadvopt_menu
  ITEM { NAME spkadvopt_ok_item LABEL "&OK" FUNCTION ok }
}
LIST {
  NAME spkadvopt_local_lst
  ITEM { PROPERTY MENU_ITEM ALFA "spkadvopt_ok_item" }
}
BUTTON { NAME spkadvopt_ok LABEL "&OK" POSITION 26 22 10 PARAM spkadvopt_ok_item }
POINT { NAME spkadvopt_p1 POSITION 2 3 }
POINT { NAME spkadvopt_p2 POSITION 24 22 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ {
  NAME spkadvopt_sel1
  TYPE SELLIST
  LIST spklist
  DOT1 spkadvopt_p1
  DOT2 spkadvopt_p2
}
SCREEN {
  NAME spkadvopt_win
  POSITION 8 12 86 38
  TITLE "Savepack advanced options"
  WINPROC spkadvopt_win_proc
  TOOLBAR spkadvopt_local_lst
  TEXT 0 26 3 "Retries"
  TEXT 0 26 5 "Follow symbolic links"
  TEXT 0 26 7 "Other file systems"
  TEXT 0 26 9 "File systems"
  TEXT 0 26 11 "Keep access times"
  TEXT 0 26 13 "POSIX ACL"
  TEXT 0 26 15 "Filter"
  TEXT 0 26 17 "Include"
  TEXT 0 26 19 "Exclude"
  ZONE spkadvopt_xzretry
  ZONE spkadvopt_xzsymb
  ZONE spkadvopt_xzfolfs
  ZONE spkadvopt_xzfs
  ZONE spkadvopt_xzatime
  ZONE spkadvopt_xzposixacl
  ZONE spkadvopt_zlfind
  ZONE spkadvopt_zlireg
  ZONE spkadvopt_zlereg
  BUTTON spkadvopt_bincl
  BUTTON spkadvopt_bexcl
  BUTTON spkadvopt_ok
  SPEC_OBJ spkadvopt_sel1
}
