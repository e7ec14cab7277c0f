# The backup monitor bkp_bkpwin, its history window and the flow meter flow_win.
LIST { NAME bkp_drv_lst }
LIST { NAME bkp_sel1_lst }
LIST { NAME bkphst_histolst }
LIST {
  NAME bkp_mx_lst
  PROPERTY END_METRIX ALFA "15"
  PROPERTY METRIX_INC ALFA "3"
  PROPERTY METRIX_INTERVAL ALFA "3"
}
LIST { NAME flow_mx_list }
LIST {
  NAME bkphst_sel_lst
  PROPERTY MAINPROP ALFA "NAME"
}
ZONE { NAME bkp_zl1 TYPE LABEL POSITION 12 1 20 }
ZONE { NAME bkp_zl2 TYPE LABEL POSITION 12 3 20 }
ZONE { NAME bkp_zl3 TYPE LABEL POSITION 12 5 20 }
ZONE { NAME bkp_zl4 TYPE LABEL POSITION 12 7 20 }
ZONE { NAME bkp_zl8 TYPE LABEL POSITION 46 1 14 }
ZONE { NAME bkp_zl5 TYPE LABEL POSITION 46 3 14 }
ZONE { NAME bkp_zl6 TYPE LABEL POSITION 46 5 14 }
ZONE { NAME bkp_zl7 TYPE LABEL POSITION 46 7 24 }
ZONE { NAME bkp_fzl1 TYPE LABEL POSITION 12 9 8 }
ZONE { NAME bkp_zlcruise TYPE LABEL POSITION 46 28 20 }
ZONE { NAME bkp_sl5 TYPE LABEL POSITION 46 9 18 }
ZONE { NAME bkp_sel_drv TYPE XZINLIST POSITION 12 11 20 PARAM "bkp_drv_lst:NAME:NUM" }
BUTTON { NAME bkp_f1bt LABEL "1" POSITION 1 15 3 }
ZONE { NAME bkp_f1zl0 TYPE LABEL POSITION 5 15 4 }
ZONE { NAME bkp_f1zl1 TYPE LABEL POSITION 10 15 14 }
ZONE { NAME bkp_f1zl2 TYPE LABEL POSITION 25 15 4 }
ZONE { NAME bkp_f1zl3 TYPE LABEL POSITION 30 15 8 }
ZONE { NAME bkp_f1zl4 TYPE LABEL POSITION 39 15 24 }
BUTTON { NAME bkp_f2bt LABEL "2" POSITION 1 17 3 }
ZONE { NAME bkp_f2zl0 TYPE LABEL POSITION 5 17 4 }
ZONE { NAME bkp_f2zl1 TYPE LABEL POSITION 10 17 14 }
ZONE { NAME bkp_f2zl2 TYPE LABEL POSITION 25 17 4 }
ZONE { NAME bkp_f2zl3 TYPE LABEL POSITION 30 17 8 }
ZONE { NAME bkp_f2zl4 TYPE LABEL POSITION 39 17 24 }
BUTTON { NAME bkp_f3bt LABEL "3" POSITION 1 19 3 }
ZONE { NAME bkp_f3zl0 TYPE LABEL POSITION 5 19 4 }
ZONE { NAME bkp_f3zl1 TYPE LABEL POSITION 10 19 14 }
ZONE { NAME bkp_f3zl2 TYPE LABEL POSITION 25 19 4 }
ZONE { NAME bkp_f3zl3 TYPE LABEL POSITION 30 19 8 }
ZONE { NAME bkp_f3zl4 TYPE LABEL POSITION 39 19 24 }
BUTTON { NAME bkp_f4bt LABEL "4" POSITION 1 21 3 }
ZONE { NAME bkp_f4zl0 TYPE LABEL POSITION 5 21 4 }
ZONE { NAME bkp_f4zl1 TYPE LABEL POSITION 10 21 14 }
ZONE { NAME bkp_f4zl2 TYPE LABEL POSITION 25 21 4 }
ZONE { NAME bkp_f4zl3 TYPE LABEL POSITION 30 21 8 }
ZONE { NAME bkp_f4zl4 TYPE LABEL POSITION 39 21 24 }
BUTTON { NAME bkp_f5bt LABEL "5" POSITION 1 23 3 }
ZONE { NAME bkp_f5zl0 TYPE LABEL POSITION 5 23 4 }
ZONE { NAME bkp_f5zl1 TYPE LABEL POSITION 10 23 14 }
ZONE { NAME bkp_f5zl2 TYPE LABEL POSITION 25 23 4 }
ZONE { NAME bkp_f5zl3 TYPE LABEL POSITION 30 23 8 }
ZONE { NAME bkp_f5zl4 TYPE LABEL POSITION 39 23 24 }
BUTTON { NAME bkp_drvbt LABEL "&Answer" POSITION 46 9 12 }
BUTTON { NAME bkp_bt2 LABEL "Mode" POSITION 34 11 12 }
BUTTON { NAME bkp_bt3 LABEL "Unit" POSITION 48 11 12 }
BUTTON { NAME bkp_histo LABEL "Status: " POSITION 1 32 64 PARAM bkp_hist_item }
MENU {
  NAME bkp_menu
  ITEM { NAME bkp_hist_item LABEL "&History" FUNCTION userfunc PARAM "open_screen bkphst_win" }
  ITEM { NAME bkp_abort_item LABEL "A&bort the backup" FUNCTION bkp_stop }
}
POINT { NAME bkp_mx_p1 POSITION 66 1 }
POINT { NAME bkp_mx_p2 POSITION 88 24 }
POINT { NAME bkp_csb_p1 POSITION 1 28 }
POINT { NAME bkp_csb_p2 POSITION 44 30 }
POINT { NAME bkp_fsb_p1 POSITION 64 15 }
POINT { NAME bkp_fsb_p2 POSITION 66 25 }
NB_SPECIAL_OBJECTS 3
SPEC_OBJ { NAME bkp_mx TYPE METRIX LIST bkp_mx_lst DOT1 bkp_mx_p1 DOT2 bkp_mx_p2 }
SPEC_OBJ { NAME bkp_csb TYPE SCROLLBAR DOT1 bkp_csb_p1 DOT2 bkp_csb_p2 }
SPEC_OBJ { NAME bkp_fsb TYPE SCROLLBAR DOT1 bkp_fsb_p1 DOT2 bkp_fsb_p2 }
SCREEN {
  NAME bkp_bkpwin
  POSITION 2 2 90 36
  TITLE "Backup monitor"
  WINPROC bkp_bkpwin_proc
  MENU bkp_menu
  TEXT 0 1 1 "Server"
  TEXT 0 1 3 "Savepack"
  TEXT 0 1 5 "Drive pack"
  TEXT 0 1 7 "Pool"
  TEXT 0 1 9 "Flows"
  TEXT 0 34 1 "Time"
  TEXT 0 34 3 "Instant"
  TEXT 0 34 5 "Average"
  TEXT 0 1 11 "Drive"
  TEXT 0 1 26 "Cruise speed"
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
POINT { NAME bkphst_p1 POSITION 1 1 }
POINT { NAME bkphst_p2 POSITION 58 14 }
NB_SPECIAL_OBJECTS 1
SPEC_OBJ { NAME bkphst_histo TYPE SELLIST LIST bkphst_histolst DOT1 bkphst_p1 DOT2 bkphst_p2 }
SCREEN {
  NAME bkphst_win
  POSITION 8 8 60 16
  TITLE "Backup monitor: messages"
  WINPROC bkphst_win_proc
  SPEC_OBJ bkphst_histo
}
ZONE { NAME flow_slot TYPE LABEL POSITION 14 1 10 }
ZONE { NAME flow_compress TYPE LABEL POSITION 14 3 10 }
ZONE { NAME flow_instant TYPE LABEL POSITION 14 5 16 }
ZONE { NAME flow_average TYPE LABEL POSITION 14 7 16 }
ZONE { NAME flow_info TYPE LABEL POSITION 14 9 30 }
ZONE { NAME flow_message TYPE LABEL POSITION 14 11 44 }
POINT { NAME flow_p1 POSITION 34 1 }
POINT { NAME flow_p2 POSITION 58 10 }
SCREEN {
  NAME flow_win
  POSITION 10 10 60 14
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
