// Session objects, the layer's error texts, and the release and dump of vectors.
#include "acx/session.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "acx/owned_text.h"
#include "nlp/connection.h"
#include "nlp/reqcodes.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"
#include "runtime/xmldoc.h"

// Manages the life of a session object, keeps the layer's process-wide error codes, and releases
// or prints argument vectors. A session starts zeroed in acx_alloc, becomes valid once init_pacx
// writes its magic, and ends in acx_close, which releases what it holds and hands the object to
// its free hook. Functions that fail leave a code in acx_errno, which acx_errstr and acx_errmsg
// turn into text. A vector is two parallel arrays, where the type at an index decides how dts_free
// releases, and dts_display prints, the value at that index.
static constexpr int SESSION_MODULE = 4301;

int acx_errno = 0;
int acx_serv_errno = 0;
int nlp_errno = 0;
long acx_rcv_limit = 0;

// Shared by every session of the process; acx_newid increments before returning, so the first
// number given is 1.
static unsigned trans_counter = 0;

// ---- Objects ----

pacx *acx_alloc(::pconn *conn) {
  acx_clear_errors();
  auto *acx = static_cast<pacx *>(oku_malloc(sizeof(pacx)));
  if (!acx) {
    acx_errno = ACX_NOMEM;
    OKU_LOG(10, SESSION_MODULE, 10, "Bad end: %s", acx_errstr(acx_errno));
    return nullptr;
  }
  // Zeroing leaves magic at 0, so acx_valid refuses the object, and acx_close with it, until
  // init_pacx has run.
  std::memset(acx, 0, sizeof(pacx));
  acx->pconn = conn;
  acx->free_fn = acx_free;
  return acx;
}

// Sets only the fields below and overwrites the text pointers without freeing them. An object that
// is used again must therefore have had its old texts and vector released first, as acx_close
// does.
void init_pacx(pacx *acx, ::pconn *conn) {
  if (!acx) return;
  acx->magic = ACX_MAGIC;
  acx->status = ACX_NOT_CONNECTED;
  acx->pconn = conn;
  if (conn) {
    acx->remotehost = conn->rhost ? merge_str(conn->rhost, nullptr) : nullptr;
    acx->process = conn->service ? merge_str(conn->service, nullptr) : nullptr;
    acx->server_version = conn->servversion;
  }
  acx->rcv_limit = acx_rcv_limit;
}

void acx_set_rcv_limit(pacx *acx, long bytes) {
  // Zero and negative sizes are both stored as 0, which means no limit.
  if (acx_valid(acx)) acx->rcv_limit = bytes > 0 ? bytes : 0;
}

// The free hook comes last because it may release the object itself, so nothing may touch acx
// after it. The texts, connection and vector go before it because the default hook, acx_free,
// releases none of them.
void acx_close(pacx *acx) {
  OKU_LOG(80, SESSION_MODULE, 20, "Entering");
  if (!acx_valid(acx)) {
    acx_errno = ACX_BADID;
    OKU_LOG(10, SESSION_MODULE, 30, "Bad end: %s", acx_errstr(acx_errno));
    return;
  }
  acx_drop_texts(acx);
  if (acx->pconn) closeconn(acx->pconn);
  if (acx->values) {
    dts_free(acx->argc, acx->values, acx->types, 1);
    // dts_free has released both arrays, but a hook may keep the object for another session, so
    // the stale pointers and count are reset here.
    acx->values = nullptr;
    acx->types = nullptr;
    acx->argc = 0;
  }
  if (acx->free_fn) acx->free_fn(acx);
  OKU_LOG(80, SESSION_MODULE, 40, "Normal end");
}

// Frees the object's own block only; texts, connection or vector still attached would be lost, so
// acx_close releases them beforehand.
void acx_free(pacx *acx) {
  if (!acx) return;
  std::memset(acx, 0, sizeof(pacx));
  xmfree(acx);
}

void acx_set_bin_free(pacx *acx, acx_bin_free_fn fn) {
  if (acx) acx->bin_free = fn;
}

unsigned acx_newid() { return ++trans_counter; }

// ---- Error texts ----

static const char *const acx_texts[] = {
    "No error",
    "Bad file name",
    "Bad identifier",
    "Login incorrect",
    "Bad parameters",
    "Syntax error",
    "Transaction doesn't exist on server",
    "Bad transaction number",
    "Connection closed by peer",
    "A fatal error has occured",
    "Connexion error",
    "Parse error",
    "Not enough memory",
    "Not connected",
    "Not granted",
    "Protocol error",
    "Read error",
    "Unexpected end of file",
    "Write error",
    "Error occured in the old x layer",
};

const char *acx_errstr(int code) {
  // The table covers codes 0 to 19 in the order of the enum. ACX_OLDSERVER (22) lies past its end
  // and gives "(0x16)".
  if (code >= 0 && code < static_cast<int>(sizeof acx_texts / sizeof acx_texts[0]))
    return acx_texts[code];
  static char buf[32];
  std::snprintf(buf, sizeof buf, "(0x%02x)", code);
  return buf;
}

const char *acx_errmsg(int acx_code, int nlp_code) {
  static char buf[1024];
  // One buffer serves all calls, so a caller that needs two messages at once must copy the first.
  if (nlp_code == 0) {
    std::snprintf(buf, sizeof buf, "[T%03d: %s]", acx_code, acx_errstr(acx_code));
  } else {
    // rerrmsg may answer from its own buffer; the layer text is a table entry or
    // acx_errstr's buffer, both untouched by rerrmsg.
    const char *layer = acx_errstr(acx_code);
    // Only the low 16 bits select the transport text: 0x10005 is shown as N005.
    int low = nlp_code & 0xFFFF;
    std::snprintf(buf, sizeof buf, "[T%03d: %s] [N%03d: %s]", acx_code, layer, low, rerrmsg(low));
  }
  return buf;
}

// ---- Vectors ----

int dts_free(int argc, void **values, int *types, int free_arg_content) {
  OKU_LOG(60, SESSION_MODULE, 50, "Entering (argc=%d, free_arg_content=%s)", argc,
          free_arg_content ? "OUI" : "NON");
  // Contents can be released only when both arrays exist, since a value's type selects its release
  // function.
  if (free_arg_content && values && types) {
    for (int i = 0; i < argc; ++i) {
      void *v = values[i];
      if (!v) continue;
      switch (types[i]) {
        case DTS_ASCIIZ:
        case DTS_DSP_MESSAGE:
        case DTS_INT4:
        case DTS_MESSAGE:
          static_cast<char *>(v)[0] = '\0';
          xmfree(v);
          break;
        case DTS_ELEM:
          freeelem(static_cast<plist_elem *>(v));
          break;
        case DTS_LIST:
          freelist(static_cast<plist *>(v));
          break;
        case DTS_XML:
          delete_okuml(static_cast<okuml_doc *>(v));
          break;
        case DTS_SHM:  // the three-word block acx_rcv made
          xmfree(v);
          break;
        default:
          // This continue moves the for loop on, so a positive type without a case keeps its value
          // unreleased; negative types are binary blocks and are freed below.
          if (types[i] >= 0) continue;  // a type without a value to release: left alone
          xmfree(v);
          break;
      }
      values[i] = nullptr;
    }
  }
  if (values) {
    // A negative argc would become a huge size_t, so it counts as 0.
    std::memset(values, 0, sizeof(void *) * (argc > 0 ? argc : 0));
    xmfree(values);
  }
  if (types) {
    std::memset(types, 0, sizeof(int) * (argc > 0 ? argc : 0));
    xmfree(types);
  }
  OKU_LOG(60, SESSION_MODULE, 60, "Normal end");
  return -1;
}

// The escaped form of a text, of any length.
static std::string escaped(const char *text) {
  // A null text gives an empty string, so the dump can pass null values straight in. For example,
  // a"b becomes a\"b.
  std::string out;
  if (!text) return out;
  out.reserve(std::strlen(text) + 8);
  for (const char *p = text; *p; ++p) {
    if (*p == '"' || *p == '\\') out += '\\';
    out += *p;
  }
  return out;
}

char *qstring(const char *text, char *buffer) {
  char *q = buffer;
  if (text)
    for (const char *p = text; *p; ++p) {
      if (*p == '"' || *p == '\\') *q++ = '\\';
      *q++ = *p;
    }
  *q = '\0';
  return buffer;
}

// Writes the name/value lines of the properties that have a value, after their count.
static void display_props(const char *prefix, const char *count_word, plist_prop *props,
                          FILE *stream) {
  // The count is printed before the lines it covers, hence two passes; both must apply the same
  // test on value or the count would be wrong.
  int n = 0;
  for (plist_prop *p = props; p; p = p->next)
    if (p->value) ++n;
  if (n == 0) return;
  std::fprintf(stream, "%s\t%s\t\"%d\"\n", prefix, count_word, n);
  for (plist_prop *p = props; p; p = p->next)
    if (p->value)
      std::fprintf(stream, "%s\t\"%s\"\t\"%s\"\n", prefix, escaped(p->name).c_str(),
                   escaped(p->value).c_str());
}

void dts_display_elem(const char *prefix, plist_elem *elem, FILE *stream) {
  std::fprintf(stream, "%sELEM {\n", prefix);
  if (elem) display_props(prefix, "NB_PROP", elem->props, stream);
  std::fprintf(stream, "%s}\n", prefix);
}

void dts_display_list(const char *prefix, plist *list, FILE *stream) {
  std::fprintf(stream, "%sLIST {\n", prefix);
  if (list) {
    display_props(prefix, "NB_LPROP", list->props, stream);
    int with_props = 0;
    // The walk ends at null or at the end marker, so the marker node is never taken for an
    // element.
    for (plist_elem *e = list->elems; e && !plist_is_end_marker(e); e = e->next)
      if (e->props) ++with_props;
    if (with_props) {
      std::fprintf(stream, "%s\tNB_ELEM\t\"%d\"\n", prefix, with_props);
      std::string inner = std::string(prefix) + "\t";
      for (plist_elem *e = list->elems; e && !plist_is_end_marker(e); e = e->next)
        dts_display_elem(inner.c_str(), e, stream);
    }
  }
  std::fprintf(stream, "%s}\n", prefix);
}

int dts_display(FILE *stream, int argc, void **values, int *types, int last) {
  std::fprintf(stream, "VECTOR {\n");
  std::fprintf(stream, "\tNB_ARGS\t\"%d\"\n", argc);
  std::fprintf(stream, "\n");
  // With either array null the dump still shows argc, but no arguments.
  for (int i = 0; values && types && i < argc; ++i) {
    void *v = values[i];
    int t = types[i];
    switch (t) {
      case DTS_ASCIIZ:
        std::fprintf(stream, "\tASCIIZ\t\"%s\"\n", escaped(static_cast<char *>(v)).c_str());
        break;
      case DTS_DSP_MESSAGE:
        std::fprintf(stream, "\tDSP_MESSAGE\t\"%s\"\n", escaped(static_cast<char *>(v)).c_str());
        break;
      case DTS_MESSAGE:
        std::fprintf(stream, "\tMESSAGE\t\"%s\"\n", escaped(static_cast<char *>(v)).c_str());
        break;
      case DTS_INT4:
        // A null integer value is printed as 0 instead of being dereferenced.
        std::fprintf(stream, "\tINT4\t\"%d\"\n", v ? *static_cast<std::int32_t *>(v) : 0);
        break;
      case DTS_NOT_AN_ARG:
        std::fprintf(stream, "\tNIL_ARG\n");
        break;
      case DTS_XML:
        std::fprintf(stream, "\tXML tree:\n");
        okuml_write(static_cast<okuml_doc *>(v), stream);
        break;
      case DTS_ELEM:
        dts_display_elem("\t", static_cast<plist_elem *>(v), stream);
        break;
      case DTS_LIST:
        dts_display_list("\t", static_cast<plist *>(v), stream);
        break;
      default:
        // Only the size of a binary value is written, so type -16 prints BINARY_ARG (16). Other
        // types without a case, such as DTS_SHM, print nothing.
        if (t < 0) std::fprintf(stream, "\tBINARY_ARG (%d)\n", -t);
        break;
    }
  }
  std::fprintf(stream, "\n");
  std::fprintf(stream, last ? "\tLAST\n" : "\tNOT_LAST\n");
  std::fprintf(stream, "}\n");
  return std::fflush(stream);
}

// ---- Accessors ----

char *acx_login(pacx *acx) { return acx ? acx->login : nullptr; }
char *acx_passwd(pacx *acx) { return acx ? acx->passwd : nullptr; }
char *acx_lang(pacx *acx) { return acx ? acx->lang : nullptr; }
unsigned acx_session(pacx *acx) { return acx ? acx->session : 0; }
unsigned acx_transnum(pacx *acx) { return acx ? acx->transnum : 0; }
char *acx_transname(pacx *acx) { return acx ? acx->transname : nullptr; }
int acx_transversion(pacx *acx) { return acx ? acx->transversion : 0; }
char *acx_remotehost(pacx *acx) { return acx ? acx->remotehost : nullptr; }
char *acx_process(pacx *acx) { return acx ? acx->process : nullptr; }
int acx_status(pacx *acx) { return acx ? acx->status : 0; }
int acx_server_version(pacx *acx) { return acx ? acx->server_version : 0; }
::pconn *acx_pconn(pacx *acx) { return acx ? acx->pconn : nullptr; }

int acx_fd(pacx *acx) { return acx && acx->pconn ? acx->pconn->sockfd : -1; }

int acx_is_open(pacx *acx) {
  // Looks only at local state: the connection's magic and a descriptor of 0 or more. Nothing is
  // sent or read, so a peer that has gone away can still be reported as open.
  return acx && acx->pconn && acx->pconn->magic == PCONN_MAGIC && acx->pconn->sockfd >= 0 ? 1 : 0;
}
