// The terminal yes-or-no question.
#include "runtime/askyesno.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace {

enum class Answer { Yes, No, Again };

// Reads one line of standard input, keeping its first ASKOK_LINE_MAX characters
// and dropping the rest of it, and tells what it answers. The end of the input
// before any character, or a read error, answers no.
Answer read_answer() {
  char line[ASKOK_LINE_MAX + 1];
  int len = 0;
  int c;
  while ((c = std::getc(stdin)) != EOF) {
    if (len < ASKOK_LINE_MAX) line[len++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (len == 0 || std::ferror(stdin)) return Answer::No;
  switch (line[0]) {
    case 'y':
    case 'Y':
      return Answer::Yes;
    case '\n':
    case '\r':
      return Answer::Again;
    default:
      return Answer::No;
  }
}

}  // namespace

int askok(const char *question, const char *) {
  for (;;) {
    // Keys pressed before the question shows are no answer to it.
    if (isatty(STDIN_FILENO)) tcflush(STDIN_FILENO, TCIFLUSH);
    std::fputs(question, stdout);
    std::fflush(stdout);
    switch (read_answer()) {
      case Answer::Yes:
        return -1;
      case Answer::No:
        return 0;
      case Answer::Again:
        break;
    }
  }
}
