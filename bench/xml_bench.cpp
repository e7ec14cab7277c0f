// XML reading and writing against libxml2 in the same run: event parsing of a
// 1 MiB and a 50 MiB document of many small elements (each also holding one 64 KiB
// attribute value) and of a document of 64 KiB attribute values, and writing a
// 60 KiB document (okuml_write to a memory stream, okuml_dump, xmlDocDumpMemory).
// Throughput ratios (ours / libxml2) and the cost per byte of the 50 MiB document
// against the 1 MiB one are printed at the end, from the medians of the runs; the two
// sides take turns at going first. The documents declare the prefix
// they use and libxml2 reports errors to a handler that does nothing: an undeclared
// prefix would make it raise a namespace error for every element and measure that.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/table_row.h"
#include "runtime/memory.h"
#include "runtime/xmldoc.h"
#include "runtime/xmlsax.h"

namespace {

// The namespace the documents bind their prefix to.
constexpr const char *kNamespace = "http://okumen.invalid/okuml";

enum Kind { kSmall1M, kSmall50M, kBigAttrs, kKinds };
const char *const kKindName[kKinds] = {"small elements 1 MiB", "small elements 50 MiB",
                                       "64 KiB attributes 1 MiB"};

std::string make_small(size_t size) {
  std::string doc = "<?xml version=\"1.0\"?>\n<okuml:table xmlns:okuml=\"" + std::string(kNamespace) + "\">\n";
  doc += "  <okuml:big value=\"" + std::string(64 * 1024, 'v') + "\"/>\n";
  char line[256];
  for (unsigned i = 0; doc.size() < size; ++i) {
    std::snprintf(line, sizeof line,
                  "  <okuml:entry id=\"%u\" owner=\"srv%u\" prio=\"%u\">text %u &amp; more</okuml:entry>\n",
                  i, i % 97, i % 1000, i);
    doc += line;
  }
  doc += "</okuml:table>\n";
  return doc;
}

std::string make_big_attrs(size_t size) {
  std::string doc = "<okuml:table xmlns:okuml=\"" + std::string(kNamespace) + "\">\n";
  for (unsigned i = 0; doc.size() < size; ++i)
    doc += "<okuml:blob n=\"" + std::to_string(i) + "\" data=\"" + std::string(64 * 1024, 'a' + i % 26) +
           "\"/>\n";
  doc += "</okuml:table>\n";
  return doc;
}

const std::string &document(int kind) {
  static std::string docs[kKinds];
  if (docs[kind].empty()) {
    switch (kind) {
      case kSmall1M: docs[kind] = make_small(1 << 20); break;
      case kSmall50M: docs[kind] = make_small(50u << 20); break;
      default: docs[kind] = make_big_attrs(1 << 20); break;
    }
  }
  return docs[kind];
}

std::map<std::string, std::vector<double>> rates;  // case -> bytes per second of each run

// ---- Our event parser ----

int oku_open(okuml_sax *, const char *, char **attrs, void *data) {
  ++*static_cast<long *>(data);
  if (attrs) {
    for (char **p = attrs; *p; ++p) xmfree(*p);
    xmfree(attrs);
  }
  return 0;
}
int oku_close(okuml_sax *, const char *, void *data) {
  ++*static_cast<long *>(data);
  return 0;
}
int oku_text(okuml_sax *, const char *, void *data) {
  ++*static_cast<long *>(data);
  return 0;
}

long oku_parse(const std::string &doc) {
  long events = 0;
  okuml_sax *sax = okuml_new_sax(nullptr, nullptr, doc.c_str());
  okuml_sax_set_tag_hdlr(sax, oku_open, oku_close, &events);
  okuml_sax_set_inside_text_hdlr(sax, oku_text, &events);
  if (okuml_sax_parse(sax) != 0) std::abort();
  okuml_delete_sax(sax);
  return events;
}

// ---- libxml2's SAX2 parser ----

void lx_start(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *, int, const xmlChar **, int,
              int, const xmlChar **) {
  ++*static_cast<long *>(ctx);
}
void lx_end(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *) { ++*static_cast<long *>(ctx); }
void lx_chars(void *ctx, const xmlChar *, int) { ++*static_cast<long *>(ctx); }

long lx_parse(const std::string &doc) {
  xmlSAXHandler h{};
  h.initialized = XML_SAX2_MAGIC;
  h.startElementNs = lx_start;
  h.endElementNs = lx_end;
  h.characters = lx_chars;
  long events = 0;
  if (xmlSAXUserParseMemory(&h, &events, doc.data(), static_cast<int>(doc.size())) != 0) std::abort();
  return events;
}

// Runs one side, notes its bytes per second under key and returns its time.
template <class Work>
double timed(const std::string &key, Work work) {
  auto start = std::chrono::steady_clock::now();
  const size_t bytes = work();
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rates[key].push_back(static_cast<double>(bytes) / s);
  return s;
}

// okuml and libxml2 parsing one document, taking turns at going first.
void BM_ParsePair(benchmark::State &state) {
  const int kind = static_cast<int>(state.range(0));
  const std::string &doc = document(kind);
  long round = 0;
  for (auto _ : state) {
    double s = 0;
    auto side = [&](const char *who, long (*parse)(const std::string &)) {
      s += timed(std::string(who) + "|" + kKindName[kind], [&] {
        benchmark::DoNotOptimize(parse(doc));
        return doc.size();
      });
    };
    benchsupport::alternate(
        round++, [&] { side("okuml", oku_parse); }, [&] { side("libxml2", lx_parse); });
    state.SetIterationTime(s);
  }
  state.SetBytesProcessed(static_cast<int64_t>(doc.size()) * 2 * state.iterations());
  state.SetLabel(kKindName[kind]);
}

// ---- Writing a 60 KiB document ----

constexpr int kWriteEntries = 440;  // about 60 KiB of output

okuml_doc *oku_tree() {
  static okuml_doc *doc = nullptr;
  if (doc) return doc;
  doc = new_okuml();
  okuml_node *root = okuml_add_elem(doc, "okuml:boottable");
  char n[32];
  for (int i = 0; i < kWriteEntries; ++i) {
    okuml_node *e = okuml_node_add_elem(root, "okuml:bootentry");
    std::snprintf(n, sizeof n, "srv%d", i);
    okuml_node_add_attr(e, "id", n);
    okuml_node_add_attr(e, "owner", "okuserver");
    okuml_node_add_attr(e, "startprio", "50");
    okuml_node_add_attr(e, "startcmd", "$OKUMEN_DIR/bin/server -n \"a&b\"");
    okuml_node_add_text(e, "note");
  }
  return doc;
}

xmlDocPtr lx_tree() {
  static xmlDocPtr doc = nullptr;
  if (doc) return doc;
  doc = xmlNewDoc(BAD_CAST "1.0");
  xmlNodePtr root = xmlNewNode(nullptr, BAD_CAST "okuml:boottable");
  xmlDocSetRootElement(doc, root);
  char n[32];
  for (int i = 0; i < kWriteEntries; ++i) {
    xmlNodePtr e = xmlNewTextChild(root, nullptr, BAD_CAST "okuml:bootentry", BAD_CAST "note");
    std::snprintf(n, sizeof n, "srv%d", i);
    xmlNewProp(e, BAD_CAST "id", BAD_CAST n);
    xmlNewProp(e, BAD_CAST "owner", BAD_CAST "okuserver");
    xmlNewProp(e, BAD_CAST "startprio", BAD_CAST "50");
    xmlNewProp(e, BAD_CAST "startcmd", BAD_CAST "$OKUMEN_DIR/bin/server -n \"a&b\"");
  }
  return doc;
}

// okuml_write to a memory stream and okuml_dump, against xmlDocDumpMemory of the same
// document, taking turns at going first.
void BM_WritePair(benchmark::State &state) {
  okuml_doc *doc = oku_tree();
  xmlDocPtr lx = lx_tree();
  static char buf[1 << 20];
  long round = 0;
  for (auto _ : state) {
    double s = 0;
    benchsupport::alternate(
        round++,
        [&] {
          s += timed("okuml|write", [&] {
            FILE *f = fmemopen(buf, sizeof buf, "w");
            okuml_write(doc, f);
            size_t n = static_cast<size_t>(std::ftell(f));
            std::fclose(f);
            return n;
          });
          s += timed("okuml|dump", [&] {
            char *text = okuml_dump(doc);
            size_t n = std::strlen(text);
            xmfree(text);
            return n;
          });
        },
        [&] {
          s += timed("libxml2|write", [&] {
            xmlChar *text = nullptr;
            int n = 0;
            xmlDocDumpMemory(lx, &text, &n);
            xmlFree(text);
            return static_cast<size_t>(n);
          });
        });
    state.SetIterationTime(s);
  }
}

BENCHMARK(BM_ParsePair)->DenseRange(0, kKinds - 1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePair)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

static void ignore_xml_error(void *, const char *, ...) {}

int main(int argc, char **argv) {
  xmlInitParser();
  xmlSetGenericErrorFunc(nullptr, ignore_xml_error);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  auto rate = [](const std::string &key) { return rates.count(key) ? benchsupport::median(rates[key]) : 0.0; };
  std::printf("\nThroughput ratio okuml / libxml2 (medians of the runs; target: parse >= 0.50)\n");
  for (int k = 0; k < kKinds; ++k) {
    double ours = rate(std::string("okuml|") + kKindName[k]);
    double theirs = rate(std::string("libxml2|") + kKindName[k]);
    std::printf("  parse %-26s %7.1f MB/s vs %7.1f MB/s  ratio %.2f\n", kKindName[k], ours / 1e6,
                theirs / 1e6, theirs > 0 ? ours / theirs : 0.0);
    benchsupport::table_row((std::string("XML parse, ") + kKindName[k] + ", vs libxml2").c_str(), ours / 1e6,
                            theirs / 1e6, "MB/s", theirs > 0 ? ours / theirs : 0.0, ">= 0.50");
  }
  for (const char *w : {"write", "dump"}) {
    double ours = rate(std::string("okuml|") + w);
    double theirs = rate("libxml2|write");
    std::printf("  %-5s 60 KiB (vs xmlDocDumpMemory) %7.1f MB/s vs %7.1f MB/s  ratio %.2f\n", w, ours / 1e6,
                theirs / 1e6, theirs > 0 ? ours / theirs : 0.0);
  }
  // A 1 MiB text stays in the caches, a 50 MiB one does not: libxml2's own figure
  // shows what the memory alone costs.
  std::printf("Cost per byte of the 50 MiB document / of the 1 MiB one (1.00 = linear):\n");
  for (const char *who : {"okuml", "libxml2"}) {
    double small = rate(std::string(who) + "|" + kKindName[kSmall1M]);
    double large = rate(std::string(who) + "|" + kKindName[kSmall50M]);
    std::printf("  %-8s %.2f\n", who, large > 0 ? small / large : 0.0);
  }
  xmlCleanupParser();
  return 0;
}
