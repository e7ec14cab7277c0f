// Path query evaluator. Intermediate node sets live in ordinary vectors and are
// deduplicated with a hash set, so a step costs time linear in the nodes it visits;
// only the final set is copied into a pointer vector for the caller.
#include "runtime/xpath.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "runtime/memory.h"
#include "runtime/xmldoc.h"

namespace {

using NodeSet = std::vector<okuml_node *>;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_delimiter(char c) {
  switch (c) {
    case '\0':
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case '!':
    case '/':
    case '<':
    case '>':
    case '?':
    case '[':
    case ']':
    case '|':
      return true;
    default:
      return false;
  }
}

void skip_blanks(const char *&p) {
  while (is_blank(*p)) ++p;
}

struct Token {
  std::string text;
  bool valid = true;  // false when it holds "(" or ")"
};

// A name, attribute test or value: up to a delimiter, a quoted part (quotes
// included) taken whole; blanks before and after are skipped.
Token read_token(const char *&p) {
  Token t;
  skip_blanks(p);
  while (!is_delimiter(*p)) {
    const char c = *p++;
    t.text += c;
    if (c == '\'' || c == '"') {
      while (*p && *p != c) t.text += *p++;
      if (*p) t.text += *p++;
    } else if (c == '(' || c == ')') {
      t.valid = false;
    }
  }
  skip_blanks(p);
  return t;
}

bool same(const char *a, std::string_view b) { return a && b == a; }

void dedupe(NodeSet &set) {
  if (set.size() < 2) return;
  std::unordered_set<okuml_node *> seen;
  size_t kept = 0;
  for (okuml_node *n : set)
    if (seen.insert(n).second) set[kept++] = n;
  set.resize(kept);
}

void element_children(okuml_node *n, const std::string &name, NodeSet &out) {
  const bool any = !name.empty() && name[0] == '*';
  for (okuml_node *c = n->first_child; c; c = c->next)
    if (c->type == OKUML_ELEMENT_NODE && (any || same(c->name, name))) out.push_back(c);
}

// The node, then its element descendants in document order.
void self_and_descendants(okuml_node *root, NodeSet &out) {
  out.push_back(root);
  okuml_node *c = root->first_child;
  while (c) {
    if (c->type == OKUML_ELEMENT_NODE) {
      out.push_back(c);
      if (c->first_child) {
        c = c->first_child;
        continue;
      }
    }
    while (c != root && !c->next) c = c->parent;
    if (c == root) break;
    c = c->next;
  }
}

bool has_child_named(okuml_node *n, const std::string &name) {
  for (okuml_node *c = n->first_child; c; c = c->next)
    if (same(c->name, name)) return true;
  return false;
}

// One predicate token against one node: "@k" (has k), "@k=v" (k's stored value
// is v, quotes around v removed), or a child name.
bool token_matches(okuml_node *n, const std::string &t) {
  if (t.empty() || t[0] != '@') return has_child_named(n, t);
  const size_t eq = t.find('=');
  if (eq == std::string::npos) {
    const std::string name = t.substr(1);
    for (okuml_node *a = n->first_attr; a; a = a->next)
      if (same(a->name, name)) return true;
    return false;
  }
  const std::string name = t.substr(1, eq - 1);
  size_t from = eq + 1;
  while (from < t.size() && is_blank(t[from])) ++from;
  std::string value;
  if (from < t.size() && (t[from] == '\'' || t[from] == '"')) {
    const size_t close = t.find(t[from], from + 1);
    value = t.substr(from + 1, close == std::string::npos ? std::string::npos : close - from - 1);
  } else {
    const size_t close = t.find('"', from);
    value = t.substr(from, close == std::string::npos ? std::string::npos : close - from);
  }
  for (okuml_node *a = n->first_attr; a; a = a->next)
    if (same(a->name, name) && same(a->value, value)) return true;
  return false;
}

// "[...]": the tokens up to the first invalid one, separated by "|"; a node stays
// when one of them matches. Everything up to the closing "]" is consumed.
void predicate(const char *&p, NodeSet &set) {
  std::vector<std::string> tokens;
  for (;;) {
    Token t = read_token(p);
    if (!t.valid) break;
    tokens.push_back(std::move(t.text));
    if (*p != '|') break;
    ++p;
  }
  while (*p && *p != ']') ++p;
  if (*p == ']') ++p;
  NodeSet kept;
  for (okuml_node *n : set)
    for (const auto &t : tokens)
      if (token_matches(n, t)) {
        kept.push_back(n);
        break;
      }
  set.swap(kept);
}

// The final "=" or "!=" against the operand: true when some attribute's decoded
// value or element's name compares as asked.
bool compare(const char *&p, bool equal, const NodeSet &set) {
  const Token t = read_token(p);
  std::string_view operand = t.text;
  if (!operand.empty() && (operand.front() == '\'' || operand.front() == '"')) {
    const char quote = operand.front();
    operand.remove_prefix(1);
    if (!operand.empty() && operand.back() == quote) operand.remove_suffix(1);
  }
  for (okuml_node *n : set) {
    bool eq;
    if (n->type == OKUML_ATTRIBUTE_NODE) {
      char *decoded = xmlentity2str(n->value);
      eq = same(decoded, operand);
      if (decoded) xmfree(decoded);
    } else if (n->type == OKUML_ELEMENT_NODE) {
      eq = same(n->name, operand);
    } else {
      continue;
    }
    if (eq == equal) return true;
  }
  return false;
}

ptr_vector to_vector(const NodeSet &set) {
  const size_t bytes = (set.size() + 1) * sizeof(void *);
  if (bytes >= 0xFFFFFFFFu) return nullptr;
  auto v = static_cast<ptr_vector>(oku_malloc(static_cast<unsigned>(bytes)));
  if (!v) return nullptr;
  for (size_t i = 0; i < set.size(); ++i) v[i] = set[i];
  v[set.size()] = nullptr;
  return v;
}

bool starts_with(const char *p, const char *prefix) {
  return std::strncmp(p, prefix, std::strlen(prefix)) == 0;
}

// Outcome of an evaluation: the set, or null (a false or unknown comparison).
struct Result {
  bool null = false;
  NodeSet set;
};

Result evaluate(NodeSet set, const char *expr) {
  const char *p = expr;
  while (*p) {
    const char c = *p;
    if (is_blank(c)) {
      ++p;
    } else if (c == '/' && p[1] == '/') {
      NodeSet next;
      for (okuml_node *n : set) self_and_descendants(n, next);
      dedupe(next);
      set.swap(next);
      p += 2;
    } else if (c == '/' && p == expr) {
      for (okuml_node *&n : set)
        while (n->parent) n = n->parent;
      ++p;
    } else if (c == '/') {
      ++p;
    } else if (c == '.' && p[1] == '.') {
      NodeSet next;
      for (okuml_node *n : set)
        if (n->parent && n->parent->type == OKUML_ELEMENT_NODE) next.push_back(n->parent);
      dedupe(next);
      set.swap(next);
      p += 2;
    } else if (c == '@') {
      ++p;
      Token t = read_token(p);
      if (!t.valid) continue;
      const bool any = !t.text.empty() && t.text[0] == '*';
      NodeSet next;
      for (okuml_node *n : set)
        for (okuml_node *a = n->first_attr; a; a = a->next)
          if (any || same(a->name, t.text)) next.push_back(a);
      dedupe(next);
      set.swap(next);
    } else if (c == '[') {
      ++p;
      predicate(p, set);
    } else if (c == '=' || (c == '!' && p[1] == '=')) {
      p += c == '=' ? 1 : 2;
      if (compare(p, c == '=', set)) return {};
      return {true, {}};
    } else if (starts_with(p, "&gt;") || starts_with(p, "&lt;")) {
      return {true, {}};
    } else {
      // Name step, with alternatives "a|b|...".
      const char *start = p;
      std::vector<Token> alternatives;
      for (;;) {
        alternatives.push_back(read_token(p));
        if (*p != '|') break;
        ++p;
      }
      // An invalid last name, or one that reads nothing at all (a stray
      // delimiter), ends the evaluation with the set reached so far.
      if (!alternatives.back().valid || p == start) return {false, std::move(set)};
      NodeSet next;
      for (const Token &t : alternatives)
        if (t.valid)
          for (okuml_node *n : set) element_children(n, t.text, next);
      dedupe(next);
      set.swap(next);
    }
  }
  return {false, std::move(set)};
}

bool good_node(const okuml_node *n) { return n && n->magic == OKUML_NODE_MAGIC; }

}  // namespace

ptr_vector okuml_get_nodes_from_xpath(ptr_vector start, const char *expr) {
  if (!start || !expr) {
    if (start) xmfree(start);
    return nullptr;
  }
  if (!*expr) return start;
  NodeSet set;
  for (void **p = start; *p; ++p) {
    auto *n = static_cast<okuml_node *>(*p);
    if (good_node(n)) set.push_back(n);
  }
  xmfree(start);
  Result r = evaluate(std::move(set), expr);
  return r.null ? nullptr : to_vector(r.set);
}

ptr_vector okuml_node_xpath(okuml_node *node, const char *expr) {
  if (!good_node(node) || !expr) return nullptr;
  ptr_vector start = to_vector(NodeSet{node});
  ptr_vector result = okuml_get_nodes_from_xpath(start, expr);
  if (result && !result[0]) {
    xmfree(result);
    return nullptr;
  }
  return result;
}

ptr_vector okuml_xpath(okuml_doc *doc, const char *expr) {
  okuml_node *top = okuml_get_document(doc);
  if (!top) return nullptr;
  for (okuml_node *c = top->first_child; c; c = c->next)
    if (c->type == OKUML_ELEMENT_NODE) return okuml_node_xpath(c, expr);
  return nullptr;
}
