#include "console/framework/post_dsp.h"

#include <cstdint>

#include "guikit/glib.h"
#include "guikit/gmsg.h"
#include "runtime/dspmsg.h"
#include "runtime/memory.h"
#include "runtime/strutil.h"

int post_dsp_line(const char *src, const char *dest, const char *line) {
  if (!line || !name_to_object(dest, 0)) return 0;
  char *copy = merge_str(line, nullptr);
  if (!copy) return 0;
  // A synchronous toolkit delivers at once and answers null; the receiver has the
  // copy then as well.
  if (!upost_msg(GM_DSP_MESSAGE, src, dest, 0, reinterpret_cast<intptr_t>(copy)) && !gui_sync) {
    xmfree(copy);
    return 0;
  }
  return -1;
}

int post_dsp_text(const char *src, const char *dest, char type, int table, int code, const char *prefix,
                  const char *text) {
  char line[DSP_MSG_MAX];
  make_dsp_msg(line, type, table, code, prefix ? prefix : "", "%s", text ? text : "");
  return post_dsp_line(src, dest, line);
}
