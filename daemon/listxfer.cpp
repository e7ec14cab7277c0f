// Property lists and single elements in the packed form of older programs.
#include "daemon/listxfer.h"

#include <cstring>

#include "nlp/connection.h"
#include "nlp/packet.h"
#include "nlp/recovery.h"
#include "nlp/reqcodes.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"

namespace {
constexpr int kModule = 4414;
constexpr std::uint16_t kErrRead = NLE_SOCKET;    // the data of a packet cannot be read
constexpr std::uint16_t kErrMemory = NLE_MEMORY;  // memory runs out

const char *peer(pconn *conn) { return conn && conn->rhost ? conn->rhost : "<unknown>"; }

// Fills pool buffers of 4096 bytes with NUL-terminated strings and sends each as an
// NR_OK packet once the next item would not fit. The writer gives every buffer back
// to the pool once it is written (or refused).
class Packer {
 public:
  Packer(pconn *conn, std::uint16_t *err) : conn_(conn), err_(err) {}
  ~Packer() {
    if (buf_) rxmfree(buf_);
  }
  Packer(const Packer &) = delete;
  Packer &operator=(const Packer &) = delete;

  // A name and its value (null: empty), both with their NUL.
  int pair(const char *name, const char *value) {
    if (!value) value = "";
    size_t ln = std::strlen(name), lv = std::strlen(value);
    if (!room(ln + lv + 2)) return 0;
    put(name, ln);
    put(value, lv);
    return -1;
  }
  // The element mark: the room of a pair with an empty value, the name alone sent.
  int mark() {
    size_t ln = std::strlen(LISTXFER_ELEM_MARK);
    if (!room(ln + 2)) return 0;
    put(LISTXFER_ELEM_MARK, ln);
    return -1;
  }
  // The end of a list: the room of an empty pair, one NUL sent.
  int list_end() {
    if (!room(2)) return 0;
    put("", 0);
    return -1;
  }
  // Sends what the buffer holds.
  int flush() {
    int len = static_cast<int>(used_);
    void *buf = buf_;
    buf_ = nullptr;
    used_ = 0;
    return rwrite(conn_, NR_OK, 0, buf, &len, buf, rxmfree, err_) == 1 ? -1 : 0;
  }

 private:
  // Makes room for need more bytes: a buffer that cannot take them goes out first,
  // and a new one is taken (larger than 4096 bytes for a pair that cannot fit an
  // empty one). A buffer is only held once something was put into it.
  int room(size_t need) {
    if (buf_ && used_ + need > LISTXFER_PKT_SIZE && !flush()) return 0;
    if (!buf_) {
      size_t want = need > LISTXFER_PKT_SIZE ? need : LISTXFER_PKT_SIZE;
      buf_ = static_cast<char *>(rxmalloc(static_cast<unsigned>(want)));
      if (!buf_) {
        if (err_) *err_ = kErrMemory;
        return 0;
      }
      used_ = 0;
    }
    return -1;
  }
  void put(const char *s, size_t n) {
    std::memcpy(buf_ + used_, s, n);
    buf_[used_ + n] = '\0';
    used_ += n + 1;
  }

  pconn *conn_;
  std::uint16_t *err_;
  char *buf_ = nullptr;
  size_t used_ = 0;
};

int send_props(Packer &p, plist_prop *props) {
  for (plist_prop *pr = props; pr; pr = pr->next)
    if (!p.pair(pr->name, pr->value)) return 0;
  return -1;
}

// True when a chain holds a property the receiver would take for an element mark.
bool holds_mark(plist_prop *props) {
  for (plist_prop *pr = props; pr; pr = pr->next)
    if (pr->name && std::strcmp(pr->name, LISTXFER_ELEM_MARK) == 0) return true;
  return false;
}

// Texts of the two receivers.
struct ReadTexts {
  const char *entering, *ok, *failed, *read_failed, *memory;
};
constexpr ReadTexts kListTexts{"Entering rreadlist()", "Exiting rreadlist() : retoui",
                               "Exiting rreadlist() : retnon", "List read failed (%s)",
                               "Memory error during list transmission"};
constexpr ReadTexts kElemTexts{"Entering rreadelem()", "Exiting rreadelem() : retoui",
                               "Exiting rreadelem() : retnon", "Element read failed (%s)",
                               "Memory error during element transmission"};

// Where received pairs go: a list (list-level pairs until the first mark, then its
// elements) or one element.
struct Target {
  plist *list;
  plist_elem *elem;  // current element; null in a list before the first mark
};

enum class Step { More, End, Fail };

// Applies the strings of one packet's data to the target.
Step apply_data(const char *data, size_t len, Target &t, std::uint16_t *err, const ReadTexts &tx) {
  OKU_LOG_FUNCTION();
  size_t pos = 0;
  // The next NUL-terminated string of the data; false when none is left whole.
  auto next_string = [&](const char **s) {
    const void *nul = pos < len ? std::memchr(data + pos, '\0', len - pos) : nullptr;
    if (!nul) return false;
    *s = data + pos;
    pos = static_cast<size_t>(static_cast<const char *>(nul) - data) + 1;
    return true;
  };
  auto no_memory = [&] {
    *err = kErrMemory;
    OKU_LOG(10, kModule, 50, "%s", tx.memory);
    return Step::Fail;
  };
  // A string that runs past the data, or a name without its value: pairs never
  // straddle packets, so the data is not of this form.
  auto malformed = [&] {
    *err = kErrRead;
    OKU_LOG(10, kModule, 40, tx.read_failed, "malformed data");
    return Step::Fail;
  };
  while (pos < len) {
    const char *name = nullptr, *value = nullptr;
    if (!next_string(&name)) return malformed();
    if (name[0] == '\0') return Step::End;
    if (t.list && std::strcmp(name, LISTXFER_ELEM_MARK) == 0) {
      plist_elem *e = xpielem(t.elem, t.list);
      if (!e) return no_memory();
      t.elem = e;
      continue;
    }
    if (!next_string(&value)) return malformed();
    if (!t.elem) {
      if (!xlmodprop(t.list, name, value)) return no_memory();
      continue;
    }
    size_t lv = std::strlen(value);
    char *copy = static_cast<char *>(oku_malloc(static_cast<unsigned>(lv + 1)));
    if (!copy) return no_memory();
    std::memcpy(copy, value, lv + 1);
    if (!xaddprop(t.elem, name, copy)) {
      xmfree(copy);
      return no_memory();
    }
  }
  return Step::More;
}

// One packet: its header and data, then its strings. Step::More when the data ended
// without the end mark.
Step read_packet(pconn *conn, std::uint16_t *code, std::uint16_t *param, Target &t,
                 std::uint16_t *err, const ReadTexts &tx) {
  int len = 0;
  int r = rrdhdr(conn, code, param, &len);
  if (r == -2) return Step::Fail;  // NR_CLOSE: no error code
  if (r != -1) {
    *err = *param ? *param : kErrRead;
    OKU_LOG(10, kModule, 20, "Remote host %s not responding to element read request", peer(conn));
    return Step::Fail;
  }
  char *data = nullptr;
  if (len > 0) {
    data = static_cast<char *>(oku_malloc(static_cast<unsigned>(len) + 1));
    if (!data) {
      *err = kErrMemory;
      return Step::Fail;
    }
    int got = len;
    if (rrdbuf(conn, data, &got) != 1) {
      xmfree(data);
      *err = kErrRead;
      return Step::Fail;
    }
    data[len] = '\0';  // room for a failure packet's text without its NUL
  }
  Step s;
  if (*code != NR_OK) {
    if (data) {
      OKU_LOG(10, kModule, 30, tx.read_failed, data);
    } else {
      *err = *param;
      OKU_LOG(10, kModule, 30, tx.read_failed, rerrmsg(*param));
    }
    s = Step::Fail;
  } else {
    s = data ? apply_data(data, static_cast<size_t>(len), t, err, tx) : Step::More;
  }
  if (data) xmfree(data);
  return s;
}

int read_pairs(pconn *conn, std::uint16_t *code, std::uint16_t *param, Target t,
               std::uint16_t *err, const ReadTexts &tx) {
  std::uint16_t c = 0, p = 0, e = 0;
  if (!code) code = &c;
  if (!param) param = &p;
  if (!err) err = &e;
  *err = 0;
  OKU_LOG(50, kModule, 10, "%s", tx.entering);
  Step s = (t.list || t.elem) ? Step::More : Step::Fail;
  while (s == Step::More) s = read_packet(conn, code, param, t, err, tx);
  if (s == Step::End) {
    OKU_LOG(50, kModule, 60, "%s", tx.ok);
    return -1;
  }
  OKU_LOG(50, kModule, 70, "%s", tx.failed);
  return 0;
}
}  // namespace

int rwritelist(pconn *conn, plist *list, std::uint16_t *err) {
  OKU_LOG(50, kModule, 80, "Entering rwritelist()");
  int ok = -1;
  if (list) {
    bool refused = holds_mark(list->props);
    for (plist_elem *e = list->elems; e && !refused && !plist_is_end_marker(e); e = e->next)
      refused = holds_mark(e->props);
    if (refused) {
      OKU_LOG(10, kModule, 90, "A property named %s cannot be sent to host %s",
              LISTXFER_ELEM_MARK, peer(conn));
      ok = 0;
    }
  }
  if (ok) {
    Packer p(conn, err);
    ok = list ? send_props(p, list->props) : -1;
    for (plist_elem *e = list ? list->elems : nullptr; ok && e && !plist_is_end_marker(e);
         e = e->next)
      ok = p.mark() && send_props(p, e->props) ? -1 : 0;
    if (ok) ok = p.list_end() && p.flush() ? -1 : 0;
    if (!ok) OKU_LOG(10, kModule, 100, "Trouble sending list to host %s", peer(conn));
  }
  OKU_LOG(50, kModule, 110, ok ? "Exiting rwritelist() : retoui" : "Exiting rwritelist() : retnon");
  return ok;
}

int rwriteelem(pconn *conn, plist_elem *elem, std::uint16_t *err) {
  OKU_LOG(50, kModule, 120, "Entering rwriteelem()");
  Packer p(conn, err);
  int ok = send_props(p, elem ? elem->props : nullptr) && p.pair("", "") && p.flush() ? -1 : 0;
  if (!ok) OKU_LOG(10, kModule, 130, "Trouble sending element to host %s", peer(conn));
  OKU_LOG(50, kModule, 140, ok ? "Exiting rwriteelem() : retoui" : "Exiting rwriteelem() : retnon");
  return ok;
}

int rreadlist(pconn *conn, std::uint16_t *code, std::uint16_t *param, plist *list,
              std::uint16_t *err) {
  return read_pairs(conn, code, param, Target{list, nullptr}, err, kListTexts);
}

int rreadelem(pconn *conn, std::uint16_t *code, std::uint16_t *param, plist_elem *elem,
              std::uint16_t *err) {
  return read_pairs(conn, code, param, Target{nullptr, elem}, err, kElemTexts);
}
