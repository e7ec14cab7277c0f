# The console's resource file: its invisible objects (the router and the list
# caches), its windows, zones, lists and menus. The windows' procedures are the ones
# registered under "<window>_proc".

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
LIST {
  NAME server_nav_lst
  ITEM { PROPERTY NAME ALFA "Users" }
  ITEM { PROPERTY NAME ALFA "Server administration" }
  ITEM { PROPERTY NAME ALFA "About" }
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
}
LIST {
  NAME servadminhst_histolst
}
LIST {
  NAME about_lst
}

# ---- the first window: who is connected where ----
ZONE {
  NAME login3_server
  TYPE LABEL
  POSITION 2 4 46
}
SCREEN {
  NAME login3_win
  POSITION 2 2 50 9
  TITLE "Okumen"
  WINPROC login3_win_proc
  TEXT 0 2 2 "The backup network's console"
  ZONE login3_server
}

# ---- the server choice ----
POINT {
  NAME login2_p1
  POSITION 2 4
}
POINT {
  NAME login2_p2
  POSITION 37 16
}
SCREEN {
  NAME login2_win
  POSITION 6 6 40 19
  TITLE "Server choice"
  WINPROC login2_win_proc
  TEXT 0 2 2 "Backup servers (Return: log in)"
}

# ---- the login window ----
ZONE {
  NAME login_server
  POSITION 14 2 24
}
ZONE {
  NAME login_name
  POSITION 14 5 24
}
ZONE {
  NAME login_pswd
  POSITION 14 8 24
  INVIS
}
ZONE {
  NAME login_lport
  TYPE LABEL
  DEFAULT "Daemon port"
  POSITION 2 11 11
}
ZONE {
  NAME login_port
  POSITION 14 11 8
  ATTRIB POSNUM
}
SCREEN {
  NAME login_win
  POSITION 10 8 40 14
  TITLE "Login"
  WINPROC login_win_proc
  TEXT 0 2 2 "Server"
  TEXT 0 2 5 "Login"
  TEXT 0 2 8 "Password"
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
}
MENU {
  NAME server_window_menu
  ITEM { NAME server_iconify LABEL "&Iconify" FUNCTION userfunc PARAM "iconify" }
  ITEM { NAME server_maximize LABEL "&Maximize" FUNCTION userfunc PARAM "maximize" }
  ITEM { NAME server_help LABEL "&Help" FUNCTION userfunc PARAM "helpx" }
  ITEM { NAME server_about LABEL "&About" FUNCTION userfunc PARAM "open_screen about_win" }
}
MENU {
  NAME server_menubar
  TYPE HORIZONTAL
  ITEM { NAME server_session LABEL "&Session" FUNCTION submenu PARAM "server_session_menu" }
  ITEM { NAME server_admin LABEL "&Administration" FUNCTION submenu PARAM "server_admin_menu" }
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
  POSITION 4 4 48 20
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
  POSITION 4 4 48 20
  TITLE "Backup server"
  WINPROC server2_win_proc
  MENU server_menubar
}
SCREEN {
  NAME server4_win
  POSITION 4 4 48 20
  TITLE "Backup server"
  WINPROC server4_win_proc
  MENU server_menubar
}
SCREEN {
  NAME server5_win
  POSITION 4 4 48 20
  TITLE "Backup server"
  WINPROC server5_win_proc
  MENU server_menubar
}
SCREEN {
  NAME server6_win
  POSITION 4 4 48 20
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
  POSITION 6 4 62 27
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
  POSITION 8 8 60 16
  TITLE "Users: messages"
  WINPROC userhst_win_proc
}
ZONE {
  NAME pass_login
  POSITION 20 2 20
}
ZONE {
  NAME pass_oldpwd
  POSITION 20 5 20
  INVIS
}
ZONE {
  NAME pass_pwd
  POSITION 20 8 20
  INVIS
}
ZONE {
  NAME pass_pwd2
  POSITION 20 11 20
  INVIS
}
SCREEN {
  NAME pass_win
  POSITION 12 10 42 14
  TITLE "Password"
  WINPROC pass_win_proc
  TEXT 0 2 2 "Login"
  TEXT 0 2 5 "Old password"
  TEXT 0 2 8 "New password"
  TEXT 0 2 11 "New again"
  ZONE pass_login
  ZONE pass_oldpwd
  ZONE pass_pwd
  ZONE pass_pwd2
}

# ---- server administration ----
POINT {
  NAME servadmin_p1
  POSITION 2 3
}
POINT {
  NAME servadmin_p2
  POSITION 68 18
}
BUTTON {
  NAME servadmin_remove_client
  LABEL "&Remove host"
  POSITION 2 20 16
  PARAM servadmin_remove_item
}
BUTTON {
  NAME servadmin_histo
  LABEL "Status: "
  POSITION 2 23 66
  PARAM servadmin_hist_item
}
MENU {
  NAME servadmin_menu
  ITEM { NAME servadmin_remove_item LABEL "&Remove host" FUNCTION userfunc PARAM "servadmin_remove_client" }
  ITEM { NAME servadmin_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen servadminhst_win" }
}
SCREEN {
  NAME servadmin_win
  POSITION 4 4 70 26
  TITLE "Server administration"
  WINPROC servadmin_win_proc
  TEXT 0 2 1 "Host, address, daemon port, version"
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
  POSITION 8 8 60 16
  TITLE "Server administration: messages"
  WINPROC servadminhst_win_proc
}

# ---- about ----
POINT {
  NAME about_p1
  POSITION 2 1
}
POINT {
  NAME about_p2
  POSITION 46 9
}
ZONE {
  NAME about_interface_vers
  TYPE LABEL
  POSITION 2 11 44
}
ZONE {
  NAME about_server_vers
  TYPE LABEL
  POSITION 2 13 44
}
SCREEN {
  NAME about_win
  POSITION 8 6 48 16
  TITLE "About"
  WINPROC about_win_proc
  ZONE about_interface_vers
  ZONE about_server_vers
}
