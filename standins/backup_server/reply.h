// Answers of the stand-in backup server: vectors of owned values (numbers, texts,
// display messages, lists, XML documents) with their last flags, built first and
// sent afterwards, so that a handler builds them under the state lock and the
// sending happens outside it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct pacx;
struct plist;
struct okuml_doc;

struct ListRelease {
  void operator()(plist *list) const;
};
struct DocRelease {
  void operator()(okuml_doc *doc) const;
};

struct Value {
  int type = 0;
  std::int32_t number = 0;
  std::string text;
  std::unique_ptr<plist, ListRelease> list;
  std::unique_ptr<okuml_doc, DocRelease> doc;

  static Value of_number(std::int32_t n);
  static Value of_text(std::string text);
  static Value of_message(std::string text);
  static Value of_list(plist *list);  // takes the list over
  static Value of_doc(okuml_doc *doc);  // takes the document over
  void *pointer();
};

struct Vector {
  std::vector<Value> values;
  bool last = false;
};

struct Reply {
  std::vector<Vector> vectors;
  // The status of the final vector (its first value when a DTS_INT4), else -1.
  int status() const;
};

// A display message of the service: "<date> <type>00000000 01<service>: <text>".
std::string display_message(const char *service, char type, const std::string &text);
// The usual final answer: (status, display message) and, when given, a list taken over.
Reply final_reply(const char *service, int status, const std::string &text, plist *list = nullptr);
// Sends every vector; false when one could not be sent.
bool send_reply(pacx *acx, Reply &reply);
