# Screens of the start-up tests' application; the one declared last opens when
# no first screen is named.
SCREEN {
  NAME first_win
  POSITION 0 0 29 9
  COLOR "#c0c0c0"
  TITLE "First"
}

SCREEN {
  NAME last_win
  POSITION 2 2 39 19
  COLOR "#b4c8dc"
  TITLE "Last"
  TEXT 0 1 1 "Hello"
  FRAME 0 1 3 30 10
}
