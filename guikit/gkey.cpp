#include "guikit/gkey.h"

#include <X11/Xutil.h>

#include "runtime/log.h"

static constexpr int MODULE = 844;

void decode_key_press(XEvent *event, KeySym *keysym, char *key_text) {
  *keysym = 0;
  key_text[0] = key_text[1] = '\0';
  if (!event || (event->type != KeyPress && event->type != KeyRelease)) return;
  char c = '\0';
  int n = XLookupString(&event->xkey, &c, 1, keysym, nullptr);
  if (n > 0) {
    key_text[0] = c;
    return;
  }
  // Only keys without a character are logged: whatever an operator types,
  // passwords included, stays out of the log.
  OKU_LOG(80, MODULE, 0, "(code=0x%04X)(st=%d)(sym=0x%04X)(%c)\n", event->xkey.keycode,
          static_cast<int>(event->xkey.state), static_cast<unsigned>(*keysym), ' ');
}

int init_key() { return -1; }
