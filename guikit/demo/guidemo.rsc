# The screens of the toolkit's demo program. Its first screen, demo_win, carries
# the title of its shell, a text and a frame.
SCREEN {
  NAME demo_win
  POSITION 2 2 59 29
  TITLE "Toolkit demo"
  TEXT 0 2 2 "The toolkit's demo program"
  FRAME 0 1 5 56 22
}
