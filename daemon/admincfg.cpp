// Rewrite of the daemon settings for a new admin server.
#include "daemon/admincfg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nlp/nlpsettings.h"
#include "nlp/reqcodes.h"
#include "runtime/log.h"
#include "runtime/safefile.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/prefs.h"
#include "runtime/xregex.h"

static constexpr int ADMIN_MODULE = 4410;

namespace {

constexpr int PATH_SIZE = 1024;
// Longest line the pattern is matched against; the capture buffers hold one more byte.
constexpr size_t LINE_MAX_MATCHED = 1023;

// A settings line: optional blanks, the name (optionally in double quotes), blanks,
// then the value in double quotes. Name to buffer 0, value to buffer 1.
constexpr const char *SETTING_PATTERN = "^[ \t]*\"*([^# \"]+)$0\"*[ \t]+\"([^\"]+)$1\"";
// Longest setting name or value that a line may have to be rewritten; a line with a
// longer one is copied unchanged.
constexpr size_t CAPTURE_MAX = 127;

struct File {
  FILE *f = nullptr;
  ~File() {
    if (f) std::fclose(f);
  }
  // Closes the stream; true when everything written reached the file.
  bool close() {
    if (!f) return true;
    bool ok = !std::ferror(f);
    ok = std::fclose(f) == 0 && ok;
    f = nullptr;
    return ok;
  }
};

// True when the line sets ADMINSERVER to a double-quoted value.
bool is_adminserver_line(xregexp *re, const std::string &line) {
  if (line.size() > LINE_MAX_MATCHED) return false;
  char name[LINE_MAX_MATCHED + 1], value[LINE_MAX_MATCHED + 1];
  return xregex(re, line.c_str(), name, value) && std::strcmp(name, "ADMINSERVER") == 0 &&
         std::strlen(value) <= CAPTURE_MAX;
}

// Copies the settings into out, replacing every ADMINSERVER line. Answers the number
// of lines replaced.
int copy_settings(FILE *in, FILE *out, xregexp *re, const char *server) {
  int replaced = 0;
  std::string line;
  for (int c; (c = std::getc(in)) != EOF || !line.empty();) {
    if (c != EOF && c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    if (is_adminserver_line(re, line)) {
      std::fprintf(out, "ADMINSERVER\t\"%s\"\t\t# Modified dynamically\n", server);
      ++replaced;
    } else {
      std::fwrite(line.data(), 1, line.size(), out);
      std::fputc('\n', out);
    }
    line.clear();
    if (c == EOF) break;
  }
  return replaced;
}

// The admin server that the settings file at path and "admin.cfg" give together, as
// the transport reads them at start-up; "" when they cannot be read. A settings file
// that does not read whole gives none: the transport then reads neither its
// ADMINSERVER nor "admin.cfg".
std::string effective_server(const char *path) {
  char name[256] = "";
  FILE *f = std::fopen(path, "re");
  if (!f) return "";
  plist *saved = pnlplist;
  pnlplist = newlist();
  int whole = loadnlplist(f);
  std::fclose(f);
  if (!whole || !pnlplist || !nlp_adminserver(pnlplist, dirnlp, name, nullptr)) name[0] = '\0';
  if (pnlplist) freelist(pnlplist);
  pnlplist = saved;
  return name;
}

// Replaces the file at path with text, whole (the shared safe rewrite: a crash leaves
// the old text or the new one). True when written.
bool write_file(const char *path, const std::string &text) {
  file_rewrite w;
  FILE *out = rewrite_begin(&w, path, 0644);
  if (!out) return false;
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) {
    rewrite_abort(&w);
    return false;
  }
  return rewrite_commit(&w) != 0;
}

// Writes the name and a line feed into an existing "admin.cfg"; what it held before
// goes to *before. True when written.
bool write_admin_cfg(const char *path, const char *server, std::string *before) {
  File check{std::fopen(path, "re")};
  if (!check.f) {
    OKU_LOG(10, ADMIN_MODULE, 60, "admin.cfg is not present");
    return false;
  }
  before->clear();
  for (int c; (c = std::getc(check.f)) != EOF;) before->push_back(static_cast<char>(c));
  if (write_file(path, std::string(server) + "\n")) return true;
  write_file(path, *before);  // a write cut short: what it held goes back
  return false;
}

}  // namespace

int cfg_tmpname(const char *path, char *out, int size) {
  std::string tmp = path;
  size_t dot = tmp.rfind('.');
  if (dot != std::string::npos) tmp.erase(dot);
  tmp += ".tmp";
  if (tmp.size() + 1 > static_cast<size_t>(size)) return 0;
  std::memcpy(out, tmp.c_str(), tmp.size() + 1);
  return -1;
}

int rewritecfg(const char *name, std::uint16_t *err) {
  OKU_LOG_FUNCTION();
  OKU_LOG(40, ADMIN_MODULE, 10, "rewritecfg(%s)", name ? name : "");
  if (!valid_server_name(name)) {
    OKU_LOG(10, ADMIN_MODULE, 15, "Refused server name: only letters, digits, '.' and '-' are allowed");
    return 0;
  }
  xregexp *re = xregcmp(SETTING_PATTERN);
  if (!re) {
    OKU_LOG(10, ADMIN_MODULE, 20, "Bad regular expression");
    *err = NLE_PROTOCOL;
    return 0;
  }
  OKU_LOG(40, ADMIN_MODULE, 25, "regular exp OK");
  struct Owned {
    xregexp *re;
    ~Owned() { xmfree(re); }
  } owned{re};

  char tmpname[PATH_SIZE];
  if (!cfg_tmpname(nlpconffile, tmpname, sizeof tmpname)) {
    OKU_LOG(10, ADMIN_MODULE, 30, "Cannot open temporaray configuration file `%s.tmp'", nlpconffile);
    *err = NLE_WRITECOMM;
    return 0;
  }
  OKU_LOG(40, ADMIN_MODULE, 35, "tmpfile=%s", tmpname);

  File in{std::fopen(nlpconffile, "re")};
  if (!in.f) {
    OKU_LOG(10, ADMIN_MODULE, 40, "Cannot open configuration file `%s'", nlpconffile);
    *err = NLE_OPENFILE;
    return 0;
  }
  // The new settings go to the temporary file, which replaces them only whole and
  // on the disk (the shared safe rewrite), with the settings' mode.
  file_rewrite w;
  FILE *out = rewrite_begin_at(&w, nlpconffile, tmpname, 0644, 0644);
  if (!out) {
    OKU_LOG(10, ADMIN_MODULE, 45, "Cannot open temporaray configuration file `%s'", tmpname);
    *err = NLE_WRITECOMM;
    return 0;
  }
  // From here on every failure takes the temporary file away, and puts back
  // "admin.cfg" and servliname when they were changed.
  char adminpath[PATH_SIZE] = "";
  bool admin_written = false;
  std::string admin_before, server_before = servliname;
  auto give_up = [&](std::uint16_t code) {
    rewrite_abort(&w);
    in.close();
    if (admin_written) {
      if (!write_file(adminpath, admin_before))
        OKU_LOG(10, ADMIN_MODULE, 80, "Cannot restore `%s'", adminpath);
      std::snprintf(servliname, sizeof servliname, "%s", server_before.c_str());
    }
    if (code) *err = code;
    return 0;
  };

  if (copy_settings(in.f, out, re, name) == 0) {
    const char *dir = dirnlp ? dirnlp : "";
    int n = std::snprintf(adminpath, sizeof adminpath, "%s%cadmin.cfg", dir, '/');
    if (n < 0 || n >= static_cast<int>(sizeof adminpath)) {
      OKU_LOG(10, ADMIN_MODULE, 50, "Path of admin.cfg too long in `%s'", dir);
      return give_up(0);
    }
    if (write_admin_cfg(adminpath, name, &admin_before)) {
      admin_written = true;
      std::snprintf(servliname, sizeof servliname, "%s", name);
    } else {
      std::fprintf(out, "ADMINSERVER\t\"%s\"\t\t# Added dynamically\n", name);
    }
  }
  // Flushed so that the check below reads what the temporary file will hold.
  if (std::fflush(out) != 0 || std::ferror(out)) {
    OKU_LOG(10, ADMIN_MODULE, 55, "Cannot write temporaray configuration file `%s'", tmpname);
    return give_up(NLE_WRITECOMM);
  }
  in.close();

  std::string now = effective_server(tmpname);
  if (now != name) {
    OKU_LOG(10, ADMIN_MODULE, 65,
            "The settings would still name admin server `%s' instead of `%s': `%s' left unchanged", now.c_str(),
            name, nlpconffile);
    return give_up(0);
  }
  // rename replaces the settings in one step: there is never a moment without them.
  if (!rewrite_commit(&w)) {
    OKU_LOG(10, ADMIN_MODULE, 70, "Cannot recreate configuration file `%s'", nlpconffile);
    return give_up(NLE_WRITECOMM);
  }
  return -1;
}
