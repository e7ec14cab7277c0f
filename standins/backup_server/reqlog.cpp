// Canonical one-line forms of sessions, requests and their values.
#include "standins/backup_server/reqlog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "acx/session.h"
#include "runtime/plist.h"
#include "runtime/syshelp.h"
#include "runtime/xmldoc.h"
#include "standins/backup_server/statedir.h"

namespace {
// Keeps a value on one line: a newline becomes \n and byte 0x01 becomes \x01. Null is written like
// an empty text. Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable.
void escape(std::string &out, const char *text) {
  out += '"';
  for (const char *p = text ? text : ""; *p; ++p) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
    // taken for control characters.
    const unsigned char c = static_cast<unsigned char>(*p);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02x", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// Set while the values of a plug-in setting are written: such a value may be the
// plug-in's password.
bool plugin_setting = false;

// Password values, clear or hashed, never reach the log.
bool is_password_name(const char *name) {
  // DES and FISH are the encryption keys of a client host's encrypted trees.
  for (const char *masked : {"PASSWORD", "USER_PASSWORD", "ROOT_PASSWORD", "DES", "FISH"})
    if (std::strcmp(name, masked) == 0) return true;
  // PROPVAL is masked only during a plug-in setting; in other requests it is logged as it is.
  return plugin_setting && std::strcmp(name, "PROPVAL") == 0;
}

// Matches the end of the name, so a prefix before it does not matter. The length test must come
// first, or the subtraction would wrap and substr would throw.
bool sets_a_plugin(std::string_view name) {
  constexpr std::string_view SET = "ADMIN_SET_PLUGIN_CONFIG";
  return name.size() >= SET.size() && name.substr(name.size() - SET.size()) == SET;
}

// A masked value appears as *** without quotes, while a real value of three asterisks would be
// quoted.
void pairs(std::string &out, const plist_prop *prop) {
  for (bool first = true; prop; prop = prop->next, first = false) {
    if (!first) out += ' ';
    out += prop->name;
    out += '=';
    if (is_password_name(prop->name))
      out += "***";
    else
      escape(out, prop->value);
  }
}

void element(std::string &out, const plist_elem *e) {
  out += '[';
  pairs(out, e->props);
  out += ']';
}

// A null list gives {} and an empty one {|}. With one property and two elements the form is
// {A="1"|[B="2"] [C="3"]}.
void list(std::string &out, const plist *l) {
  out += '{';
  if (l) {
    pairs(out, l->props);
    out += '|';
    for (const plist_elem *e = l->elems; e; e = e->next) {
      if (e != l->elems) out += ' ';
      element(out, e);
    }
  }
  out += '}';
}

std::string xml_text(okuml_doc *doc) {
  char *text = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&text, &size);
  if (!f) return "";
  okuml_write(doc, f);
  // The stream must be closed before text and size are read, since open_memstream brings them up
  // to date only on a flush or close. The buffer is then the caller's to free.
  std::fclose(f);
  std::string s(text, size);
  std::free(text);
  return s;
}
}  // namespace

// The number 5 followed by the text a gives I:5 T:"a". The prefix keeps values of different types
// apart even when their text is equal.
std::string describe_values(int argc, void **values, const int *types) {
  std::string out;
  for (int i = 0; i < argc; ++i) {
    if (i) out += ' ';
    void *v = values[i];
    switch (types[i]) {
      case DTS_INT4: out += "I:" + std::to_string(v ? *static_cast<std::int32_t *>(v) : 0); break;
      case DTS_ASCIIZ: out += "T:"; escape(out, static_cast<char *>(v)); break;
      case DTS_DSP_MESSAGE: out += "M:"; escape(out, static_cast<char *>(v)); break;
      case DTS_LIST: out += "L:"; list(out, static_cast<plist *>(v)); break;
      case DTS_ELEM:
        out += "E:";
        if (v) element(out, static_cast<plist_elem *>(v));
        break;
      case DTS_XML: out += "X:"; escape(out, v ? xml_text(static_cast<okuml_doc *>(v)).c_str() : ""); break;
      case DTS_NOT_AN_ARG: out += "N:"; break;
      default:
        // A negative type carries a byte count, so -16 is logged as B:16 without the bytes; an
        // unknown type 99 gives ?99: and its value is not touched.
        out += types[i] < 0 ? "B:" : "?";
        out += std::to_string(types[i] < 0 ? -types[i] : types[i]);
        if (types[i] >= 0) out += ':';
    }
  }
  return out;
}

// Only whether a password came is logged, so the caller passes a flag and not the password.
std::string session_line(const char *service, const char *login, bool with_password) {
  std::string out = "SESSION ";
  out += service ? service : "";
  out += " login=";
  escape(out, login);
  out += with_password ? " password=yes" : " password=no";
  return out;
}

// A request with one number that ends in status 0 reads like "service name v1 I:5 -> 0". A
// negative status is shown as "-", and a refusal adds "! " in front and its reason in parentheses
// at the end.
std::string request_line(const char *service, const char *name, int version, int argc, void **values,
                         const int *types, int status, const std::string &refusal) {
  std::string out = refusal.empty() ? "" : "! ";
  out += service ? service : "";
  out += ' ';
  out += name ? name : "";
  out += " v" + std::to_string(version);
  // The flag must be set before the values are described and cleared straight after, so that it
  // covers this request alone.
  plugin_setting = sets_a_plugin(name ? name : "");
  const std::string described = describe_values(argc, values, types);
  plugin_setting = false;
  if (!described.empty()) out += ' ' + described;
  out += " -> " + (status < 0 ? std::string("-") : std::to_string(status));
  if (!refusal.empty()) out += " (" + refusal + ")";
  return out;
}

void append_request_log(const std::string &lines) {
  // One write: a reader of the log (a test waiting for a request's line) never sees
  // a request without the relays it made.
  const std::string text = lines + '\n';
  // O_APPEND puts the write at the current end of the log even when others write to it too, and
  // O_CLOEXEC keeps the descriptor out of programs started meanwhile. If the log cannot be opened,
  // the lines are dropped and the caller is not told.
  const int fd = open(state_path("requests.log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  (void)write_whole(fd, text.data(), text.size());
  close(fd);
}
