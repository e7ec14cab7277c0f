#include "daemon/listxfer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "nlp/packet.h"
#include "nlp/recovery.h"
#include "nlp/reqcodes.h"
#include "nlp/tests/wire_testutil.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"
#include "testsupport/product_tree.h"

namespace {
using nlptest::B;
using nlptest::Bytes;
using nlptest::cat;
using nlptest::hdr;
using nlptest::Wire;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// A list with these list-level properties and elements, each in the given order.
plist *make_list(const Pairs &lprops, const std::vector<Pairs> &elems) {
  plist *l = newlist();
  for (auto it = lprops.rbegin(); it != lprops.rend(); ++it)  // each goes to the head
    xlputprop(l, it->first.c_str(), merge_str(it->second.c_str(), nullptr));
  plist_elem *prev = nullptr;
  for (const Pairs &e : elems) {
    prev = xpielem(prev, l);
    for (const auto &[n, v] : e) xaddprop(prev, n.c_str(), merge_str(v.c_str(), nullptr));
  }
  return l;
}

// "name=value;..." of a chain.
std::string show(plist_prop *p) {
  std::string s;
  for (; p; p = p->next) s += std::string(p->name) + "=" + (p->value ? p->value : "<null>") + ";";
  return s;
}
// List-level chain, then "|" and each element's chain.
std::string show(plist *l) {
  std::string s = show(l->props);
  for (plist_elem *e = l->elems; e; e = e->next) s += "|" + show(e->props);
  return s;
}

// An NR_OK packet of the form, numbered 0 (no packet numbering on the test connection).
Bytes ok_pkt(const Bytes &data) { return cat({hdr(NR_OK, 0, 0, static_cast<int>(data.size())), data}); }
// Strings, each with its NUL.
Bytes strs(std::initializer_list<std::string> v) {
  Bytes b;
  for (const std::string &s : v) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
  }
  return b;
}

// Connections over socket pairs and a private log at level 60 in a product tree.
class ListXfer : public ::testing::Test {
 protected:
  testsupport::ProductTree tree;
  Wire w;
  void SetUp() override {
    static char *none[] = {nullptr};
    myenviron = none;
    ASSERT_EQ(set_dirvusk(), -1);
    setenv("LXFTLOGLEVEL", "60", 1);
    std::snprintf(dirlog, sizeof dirlog, "%s", tree.root().c_str());
    ASSERT_EQ(log_init(0, "t", "LXFT", "t", 0), 0);
    w.conn->rhost = merge_str("peerhost", nullptr);
  }
  bool logged(const std::string &text) {
    if (log_fp) std::fflush(log_fp);
    return tree.read("log/t.lg1").find(text) != std::string::npos;
  }
  // Sends the list and answers what went out.
  Bytes send_list(plist *l, int expect = -1) {
    std::uint16_t err = 0;
    EXPECT_EQ(rwritelist(w.conn, l, &err), expect);
    freelist(l);
    return w.sent();
  }
};

TEST_F(ListXfer, ListsGoOutAsPairsMarksAndOneEndByte) {
  struct Case {
    const char *what;
    Pairs lprops;
    std::vector<Pairs> elems;
    Bytes data;
  } cases[] = {
      {"empty list", {}, {}, B({0})},
      {"list-level properties only", {{"VERSION", "5"}, {"EMPTY", ""}}, {},
       strs({"VERSION", "5", "EMPTY", "", ""})},
      {"elements in list order, an empty one as the mark alone",
       {{"L", "v"}},
       {{{"NOM", "alpha"}, {"ID", "1"}}, {}, {{"NOM", "gamma"}}},
       strs({"L", "v", "u_nwelm", "NOM", "alpha", "ID", "1", "u_nwelm", "u_nwelm", "NOM",
             "gamma", ""})},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(send_list(make_list(c.lprops, c.elems)), ok_pkt(c.data));
  }
  EXPECT_EQ(send_list(nullptr), ok_pkt(B({0}))) << "a null list goes as an empty one";
}

TEST_F(ListXfer, ElementsGoOutAsPairsAndTwoNuls) {
  plist *l = make_list({}, {{{"NOM", "a"}, {"V", ""}}, {}});
  std::uint16_t err = 0;
  ASSERT_EQ(rwriteelem(w.conn, l->elems, &err), -1);
  EXPECT_EQ(w.sent(), ok_pkt(strs({"NOM", "a", "V", "", "", ""})));
  ASSERT_EQ(rwriteelem(w.conn, l->elems->next, &err), -1);
  EXPECT_EQ(w.sent(), ok_pkt(B({0, 0})));
  ASSERT_EQ(rwriteelem(w.conn, nullptr, &err), -1);
  EXPECT_EQ(w.sent(), ok_pkt(B({0, 0})));
  freelist(l);
}

// A packet takes 4096 data bytes at most: an item goes to the next packet when the
// bytes used plus its name and value lengths plus 2 pass 4096 (the mark counts as a
// name with an empty value, the end as an empty pair, though they send 8 and 1 bytes).
TEST_F(ListXfer, PacketsAreCutBeforeTheItemThatWouldPass4096Bytes) {
  // A pair of n bytes on the wire: a one-letter name and a value of n - 3 letters.
  auto pair_of = [](char name, size_t n) {
    return std::make_pair(std::string(1, name), std::string(n - 3, 'v'));
  };
  auto bytes_of = [](const Pairs &ps) {
    Bytes b;
    for (const auto &[n, v] : ps) b = cat({b, strs({n, v})});
    return b;
  };
  const Pairs full = {pair_of('a', 1024), pair_of('b', 1024), pair_of('c', 1024), pair_of('d', 1024)};
  const Pairs p4095 = {pair_of('a', 1024), pair_of('b', 1024), pair_of('c', 1024), pair_of('d', 1023)};
  const Pairs p4094 = {pair_of('a', 1024), pair_of('b', 1024), pair_of('c', 1024), pair_of('d', 1022)};
  const Pairs p4087 = {pair_of('a', 1024), pair_of('b', 1024), pair_of('c', 1024), pair_of('d', 1015)};
  const Pairs p4088 = {pair_of('a', 1024), pair_of('b', 1024), pair_of('c', 1024), pair_of('d', 1016)};

  // 4096 bytes of pairs exactly: the end goes alone.
  EXPECT_EQ(send_list(make_list(full, {})), cat({ok_pkt(bytes_of(full)), ok_pkt(B({0}))}));
  // 4095: the end needs 2, so it still goes alone.
  EXPECT_EQ(send_list(make_list(p4095, {})), cat({ok_pkt(bytes_of(p4095)), ok_pkt(B({0}))}));
  // 4094: the end fits, 4095 bytes in one packet.
  EXPECT_EQ(send_list(make_list(p4094, {})), ok_pkt(cat({bytes_of(p4094), B({0})})));
  // A mark needs 9 bytes: after 4087 it fits (4095), after 4088 it starts the next packet.
  EXPECT_EQ(send_list(make_list(p4087, {{}})),
            cat({ok_pkt(cat({bytes_of(p4087), strs({"u_nwelm"})})), ok_pkt(B({0}))}));
  EXPECT_EQ(send_list(make_list(p4088, {{}})),
            cat({ok_pkt(bytes_of(p4088)), ok_pkt(strs({"u_nwelm", ""}))}));
  // A pair that would pass 4096 starts the next packet whole; pairs are never split.
  Pairs five = p4095;
  five.push_back(pair_of('e', 3));
  EXPECT_EQ(send_list(make_list(five, {})),
            cat({ok_pkt(bytes_of(p4095)), ok_pkt(cat({strs({"e", ""}), B({0})}))}));
}

TEST_F(ListXfer, APairLargerThanAPacketGoesAloneInAPacketOfItsSize) {
  const std::string big(5000, 'x');
  Bytes got = send_list(make_list({{"A", "1"}, {"BIG", big}, {"Z", "2"}}, {}));
  EXPECT_EQ(got, cat({ok_pkt(strs({"A", "1"})), ok_pkt(strs({"BIG", big})),
                      ok_pkt(cat({strs({"Z", "2"}), B({0})}))}));
}

TEST_F(ListXfer, APropertyNamedLikeTheMarkIsRefusedBeforeAnythingIsSent) {
  EXPECT_EQ(send_list(make_list({{"A", "1"}}, {{{"NOM", "x"}, {"u_nwelm", "v"}}}), 0), Bytes{});
  EXPECT_TRUE(logged("A property named u_nwelm cannot be sent to host peerhost"));
  EXPECT_TRUE(logged("Exiting rwritelist() : retnon"));
}

TEST_F(ListXfer, ASendThatFailsIsLoggedWithThePeer) {
  w.close_peer();
  std::uint16_t err = 0;
  plist *l = make_list({{"A", "1"}}, {});
  EXPECT_EQ(rwritelist(w.conn, l, &err), 0);
  EXPECT_NE(err, 0);
  EXPECT_TRUE(logged("Trouble sending list to host peerhost"));
  plist_elem e{};
  EXPECT_EQ(rwriteelem(w.conn, &e, &err), 0);
  EXPECT_TRUE(logged("Trouble sending element to host peerhost"));
  freelist(l);
}

TEST_F(ListXfer, ReceivedListKeepsOrderAcrossPackets) {
  w.feed(cat({ok_pkt(strs({"A", "1", "B", "", "A", "2", "u_nwelm", "NOM", "x", "ID", "7"})),
              ok_pkt(Bytes{}),  // a packet without data: the transfer goes on
              ok_pkt(strs({"u_nwelm", "u_nwelm", "NOM", "z", "", "ignored"}))}));
  plist *l = newlist();
  std::uint16_t code = 0, param = 9, err = 9;
  ASSERT_EQ(rreadlist(w.conn, &code, &param, l, &err), -1);
  EXPECT_EQ(code, NR_OK);
  EXPECT_EQ(param, 0);
  EXPECT_EQ(err, 0);
  // A repeated list-level name replaces the value; the first element is at the head.
  EXPECT_EQ(show(l), "B=;A=2;|NOM=x;ID=7;||NOM=z;");
  EXPECT_TRUE(logged("Entering rreadlist()"));
  EXPECT_TRUE(logged("Exiting rreadlist() : retoui"));
  freelist(l);
}

TEST_F(ListXfer, ReceivedElementTakesEveryPairInOrder) {
  w.feed(cat({ok_pkt(strs({"NOM", "x", "u_nwelm", "v"})), ok_pkt(strs({"NOM", "y", "", ""}))}));
  plist *l = make_list({}, {{{"OLD", "o"}}});
  std::uint16_t code = 0, param = 0, err = 0;
  ASSERT_EQ(rreadelem(w.conn, &code, &param, l->elems, &err), -1);
  EXPECT_EQ(show(l->elems->props), "OLD=o;NOM=x;u_nwelm=v;NOM=y;");
  EXPECT_TRUE(logged("Exiting rreadelem() : retoui"));
  freelist(l);
}

TEST_F(ListXfer, ReceiveFailures) {
  struct Case {
    const char *what;
    Bytes wire;
    bool close_after;
    std::uint16_t code, err;
    const char *log;
    const char *kept;  // what the list holds afterwards
  } cases[] = {
      {"failure packet with the sender's text",
       cat({ok_pkt(strs({"A", "1", "u_nwelm", "N", "a"})), hdr(NR_NOTOK, 3, 0, 10),
            strs({"disk full"})}),
       false, NR_NOTOK, 0, "List read failed (disk full)", "A=1;|N=a;"},
      {"failure packet without data: its parameter is the code",
       hdr(NR_NOTOK, NLE_ACCESS, 0, 0), false, NR_NOTOK, NLE_ACCESS,
       "List read failed (Access denied)", ""},
      {"NR_CLOSE: no error code", cat({ok_pkt(strs({"A", "1"})), hdr(NR_CLOSE, 0, 0, 0)}), false,
       NR_CLOSE, 0, "Exiting rreadlist() : retnon", "A=1;"},
      {"peer gone without the end", ok_pkt(strs({"A", "1"})), true, NR_OK, NLE_PEERCLOSED,
       "Remote host peerhost not responding to element read request", "A=1;"},
      {"a string running past the data", ok_pkt(cat({strs({"A", "1"}), B("B")})), false, NR_OK, NLE_SOCKET,
       "List read failed (malformed data)", "A=1;"},
      {"a name without its value", ok_pkt(strs({"A", "1", "B"})), false, NR_OK, NLE_SOCKET,
       "List read failed (malformed data)", "A=1;"},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.what);
    Wire wire;
    wire.conn->rhost = merge_str("peerhost", nullptr);
    wire.feed(c.wire);
    if (c.close_after) wire.close_peer();
    plist *l = newlist();
    std::uint16_t code = 0, param = 0, err = 0;
    EXPECT_EQ(rreadlist(wire.conn, &code, &param, l, &err), 0);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(err, c.err);
    EXPECT_TRUE(logged(c.log));
    EXPECT_EQ(show(l), c.kept);
    freelist(l);
  }
}

TEST_F(ListXfer, ElementReceiveFailureLogsItsOwnText) {
  w.feed(cat({hdr(NR_NOTOK, 0, 0, 4), strs({"bad"})}));
  plist *l = make_list({}, {{}});
  std::uint16_t code = 0, param = 0, err = 0;
  EXPECT_EQ(rreadelem(w.conn, &code, &param, l->elems, &err), 0);
  EXPECT_TRUE(logged("Element read failed (bad)"));
  EXPECT_TRUE(logged("Exiting rreadelem() : retnon"));
  freelist(l);
}

// What one side sends, the other side reads back the same, over several packets.
TEST_F(ListXfer, RoundTripOverAConnectionPair) {
  Pairs lprops = {{"SERVER", "backup"}, {"EMPTY", ""}};
  std::vector<Pairs> elems;
  for (int i = 0; i < 300; ++i)
    elems.push_back({{"ID", std::to_string(i)}, {"NOM", "host" + std::to_string(i) + ".example"},
                     {"INETADDR", "127.0.0." + std::to_string(i % 250)}});
  elems.push_back({});
  elems.push_back({{"VALUE", std::string(3000, 'q')}});
  plist *sent = make_list(lprops, elems);

  Wire writer;  // its peer end is the socket of the reading connection below
  pconn *reader = alloc_pconn();
  reader->sockfd = writer.peer();
  std::uint16_t err = 0;
  ASSERT_EQ(rwritelist(writer.conn, sent, &err), -1);
  plist *got = newlist();
  std::uint16_t code = 0, param = 0;
  ASSERT_EQ(rreadlist(reader, &code, &param, got, &err), -1);
  // List-level properties are set as they come, each new name at the head.
  EXPECT_EQ(show(got->props), "EMPTY=;SERVER=backup;");
  plist_elem *a = sent->elems, *b = got->elems;
  int n = 0;
  for (; a && b; a = a->next, b = b->next, ++n) ASSERT_EQ(show(b->props), show(a->props)) << n;
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(n, 302);
  reader->sockfd = -1;
  free_pconn(reader);
  freelist(sent);
  freelist(got);
}
}  // namespace
