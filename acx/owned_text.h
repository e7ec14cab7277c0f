// Owned texts of the transaction layer's objects: a field holds its own pool copy,
// which is blanked and freed before the field takes another.
#pragma once
#include "acx/session.h"
#include "runtime/memory.h"
#include "runtime/strutil.h"

// Blanks and frees the owned text in field and leaves the field null.
inline void acx_drop_text(char *&field) {
  if (!field) return;
  field[0] = '\0';
  xmfree(field);
  field = nullptr;
}

// Replaces the owned text in field with a copy of text (null leaves the field null;
// so does a copy that cannot be made).
inline void acx_set_text(char *&field, const char *text) {
  acx_drop_text(field);
  field = text ? merge_str(text, nullptr) : nullptr;
}

// Drops every text a session object owns: remote host, service, transaction name,
// login, password and language.
inline void acx_drop_texts(pacx *acx) {
  acx_drop_text(acx->remotehost);
  acx_drop_text(acx->process);
  acx_drop_text(acx->transname);
  acx_drop_text(acx->login);
  acx_drop_text(acx->passwd);
  acx_drop_text(acx->lang);
}
