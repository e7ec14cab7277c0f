# The toolkit's resources for every application: the colours that screen
# backgrounds take in turn, and the default local menu of the screens (empty).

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
