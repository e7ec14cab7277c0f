// State files and their lock.
#include "standins/backup_server/statedir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <string_view>

#include "runtime/plist.h"
#include "runtime/plistfile.h"

std::string state_dir;

std::string state_path(const std::string &name) { return state_dir + "/" + name; }

StateLock::StateLock() {
  fd_ = open(state_path("state.lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return;
  while (flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    close(fd_);
    fd_ = -1;
    return;
  }
}

StateLock::~StateLock() {
  if (fd_ < 0) return;
  flock(fd_, LOCK_UN);
  close(fd_);
}

namespace {

// The list file reader keeps a token to 1023 characters, while the console keeps and
// sends longer values whole (a drive name of 2000 characters): a state file with a
// line longer than that is read by this small reader of the same layout, which the
// list writer produces: list-level lines "name value", elements "ITEM { name value
// ... }", quoted texts with backslash escapes, "#" comments.
constexpr size_t LONGEST_TOKEN = 1023;

bool has_long_line(const std::string &text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end - start > LONGEST_TOKEN) return true;
    start = end + 1;
  }
  return false;
}

class LongReader {
 public:
  explicit LongReader(std::string_view text) : text_(text) {}

  bool read(plist *list) {
    std::string word;
    plist_elem *last = nullptr;
    while (next(word)) {
      if (!quoted_ && word == "ITEM") {
        std::string brace;
        if (!next(brace) || quoted_ || brace != "{") return false;
        if (!(last = xpielem(last, list))) return false;
        std::string name, value;
        for (;;) {
          if (!next(name)) return false;
          if (!quoted_ && name == "}") break;
          if (!next(value) || !xmodprop(last, name.c_str(), value.c_str())) return false;
        }
        continue;
      }
      std::string value;
      if (!next(value) || !xlmodprop(list, word.c_str(), value.c_str())) return false;
    }
    return at_ == text_.size();
  }

 private:
  // The next token into out: false at the end or on a quote left open.
  bool next(std::string &out) {
    out.clear();
    quoted_ = false;
    for (;;) {
      while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
      if (at_ < text_.size() && text_[at_] == '#') {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
        continue;
      }
      break;
    }
    if (at_ >= text_.size()) return false;
    if (text_[at_] == '"') {
      quoted_ = true;
      for (++at_; at_ < text_.size() && text_[at_] != '"'; ++at_) {
        if (text_[at_] == '\\' && at_ + 1 < text_.size()) ++at_;
        out += text_[at_];
      }
      if (at_ >= text_.size()) return false;
      ++at_;
      return true;
    }
    if (text_[at_] == '{' || text_[at_] == '}') {
      out = text_[at_++];
      return true;
    }
    while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_])) && text_[at_] != '"' &&
           text_[at_] != '{' && text_[at_] != '}')
      out += text_[at_++];
    return true;
  }

  std::string_view text_;
  size_t at_ = 0;
  bool quoted_ = false;
};

}  // namespace

OwnedList load_state(const std::string &name) {
  OwnedList list(newlist());
  if (!list) return list;
  const std::string path = state_path(name);
  if (access(path.c_str(), F_OK) != 0) return list;
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (has_long_line(text)) {
    if (!in.good() && !in.eof()) list.reset();
    if (list && !LongReader(text).read(list.get())) list.reset();
    return list;
  }
  if (!load_plist(list.get(), path.c_str())) list.reset();
  return list;
}

// The other processes of the stand-in need each file whole, not a copy that outlives
// a crash: flushing it to the disk would wait for the object data being written to
// the same disk and make the stand-in the slowest part of an object's stream.
bool save_state(const std::string &name, plist *list) {
  return dump_plist(list, state_path(name).c_str(), -1, false) != 0;
}
