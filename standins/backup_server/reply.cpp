// Building and sending the stand-in's answer vectors.
#include "standins/backup_server/reply.h"

#include "acx/argvec.h"
#include "acx/session.h"
#include "runtime/dspmsg.h"
#include "runtime/plist.h"
#include "runtime/xmldoc.h"

// Defined here so that reply.h can manage lists and documents with forward declarations alone.
void ListRelease::operator()(plist *list) const { freelist(list); }
void DocRelease::operator()(okuml_doc *doc) const { delete_okuml(doc); }

Value Value::of_number(std::int32_t n) {
  Value v;
  v.type = DTS_INT4;
  v.number = n;
  return v;
}

Value Value::of_text(std::string text) {
  Value v;
  v.type = DTS_ASCIIZ;
  v.text = std::move(text);
  return v;
}

// Shares the text storage with of_text; only the type tag tells the two apart when the value is
// sent.
Value Value::of_message(std::string text) {
  Value v = of_text(std::move(text));
  v.type = DTS_DSP_MESSAGE;
  return v;
}

Value Value::of_list(plist *list) {
  Value v;
  v.type = DTS_LIST;
  v.list.reset(list);
  return v;
}

Value Value::of_doc(okuml_doc *doc) {
  Value v;
  v.type = DTS_XML;
  v.doc.reset(doc);
  return v;
}

// The result points into this Value or at what it owns, so it is valid only while the Value stays
// alive, unmoved and unchanged.
void *Value::pointer() {
  switch (type) {
    case DTS_INT4: return &number;
    case DTS_LIST: return list.get();
    case DTS_XML: return doc.get();
    default: return text.data();
  }
}

int Reply::status() const {
  if (vectors.empty()) return -1;
  const Vector &final = vectors.back();
  if (final.values.empty() || final.values[0].type != DTS_INT4) return -1;
  return final.values[0].number;
}

// The text goes in as an argument of "%s", so percent signs in it are printed as they are.
std::string display_message(const char *service, char type, const std::string &text) {
  char out[DSP_MSG_MAX];
  make_dsp_msg(out, type, 0, 0, service, "%s", text.c_str());
  return out;
}

// Any status but 0 makes an error message ('E'), 0 an informational one ('I').
Reply final_reply(const char *service, int status, const std::string &text, plist *list) {
  Vector v;
  v.last = true;
  v.values.push_back(Value::of_number(status));
  v.values.push_back(Value::of_message(display_message(service, status ? 'E' : 'I', text)));
  if (list) v.values.push_back(Value::of_list(list));
  Reply r;
  r.vectors.push_back(std::move(v));
  return r;
}

// The pointers gathered here refer to the reply's own values, so the reply must outlive each
// acx_snd.
bool send_reply(pacx *acx, Reply &reply) {
  for (Vector &v : reply.vectors) {
    std::vector<void *> values;
    std::vector<int> types;
    for (Value &value : v.values) {
      values.push_back(value.pointer());
      types.push_back(value.type);
    }
    // Sending stops at the first failure; vectors before it have already gone out.
    if (!acx_snd(acx, static_cast<int>(values.size()), values.data(), types.data(), v.last ? -1 : 0, 1))
      return false;
  }
  return true;
}
