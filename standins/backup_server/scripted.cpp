// Reading scripted answer files.
#include "standins/backup_server/scripted.h"

#include <cstdlib>
#include <fstream>
#include <string_view>

#include "acx/session.h"
#include "runtime/plist.h"
#include "runtime/plistfile.h"
#include "runtime/xmldoc.h"

namespace {
// For the script "a/b.txt" the file "x.xml" becomes "a/x.xml", the + 1 keeping the slash; a script
// path without a slash leaves the name as it is.
std::string beside(const std::string &script, const std::string &file) {
  if (!file.empty() && file[0] == '/') return file;
  const size_t slash = script.rfind('/');
  return slash == std::string::npos ? file : script.substr(0, slash + 1) + file;
}

bool read_value(const std::string &script, std::string_view word, const std::string &rest, Value &value,
                std::string &why) {
  if (word == "int") {
    // Without an end check, "12abc" gives 12 and a word without digits gives 0, neither refusing
    // the script.
    value = Value::of_number(static_cast<std::int32_t>(std::strtol(rest.c_str(), nullptr, 10)));
  } else if (word == "text") {
    value = Value::of_text(rest);
  } else if (word == "msg") {
    value = Value::of_message(rest);
  } else if (word == "list") {
    plist *list = newlist();
    if (!list || !load_plist(list, beside(script, rest).c_str())) {
      // The list has not been handed to a Value yet, so it must be freed here.
      freelist(list);
      why = "list file " + rest + " unreadable";
      return false;
    }
    value = Value::of_list(list);
  } else if (word == "xml") {
    okuml_doc *doc = new_okuml();
    if (!doc || okuml_read_file(doc, beside(script, rest).c_str()) != 0) {
      if (doc) delete_okuml(doc);
      why = "xml file " + rest + " unreadable";
      return false;
    }
    value = Value::of_doc(doc);
  } else {
    why = "unknown word " + std::string(word);
    return false;
  }
  return true;
}
}  // namespace

// On a failure after the file opened, reply may keep the vectors read so far, so the caller must
// not send it.
bool load_script(const std::string &path, Reply &reply, std::string &why) {
  std::ifstream in(path);
  if (!in) {
    why = "script " + path + " unreadable";
    return false;
  }
  reply.vectors.clear();
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t blank = line.find(' ');
    // Only the first blank separates: "text a b" gives the word "text" and the rest "a b". The
    // word is a view into line, valid until the next getline.
    const std::string_view word = std::string_view(line).substr(0, blank);
    const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (word == "more" || word == "last") {
      reply.vectors.emplace_back();
      reply.vectors.back().last = word == "last";
      continue;
    }
    // Values go into the newest vector, so a "more" or "last" line has to come first.
    if (reply.vectors.empty()) {
      why = "a value before the first vector";
      return false;
    }
    Value value;
    if (!read_value(path, word, rest, value, why)) return false;
    reply.vectors.back().values.push_back(std::move(value));
  }
  if (reply.vectors.empty()) {
    why = "no vector";
    return false;
  }
  return true;
}
