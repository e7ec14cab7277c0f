// Owned texts of the transaction layer's objects: a field holds its own pool copy,
// which is blanked and freed before the field takes another.
#pragma once
#include "runtime/memory.h"
#include "runtime/strutil.h"

// Replaces the owned text in field with a copy of text (null leaves the field null;
// so does a copy that cannot be made).
inline void acx_set_text(char *&field, const char *text) {
  if (field) {
    field[0] = '\0';
    xmfree(field);
  }
  field = text ? merge_str(text, nullptr) : nullptr;
}
