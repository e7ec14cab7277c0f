/*
 * Checks the transaction layer's vectors in both directions: acx_snd against the exact bytes it
 * puts on the wire, and acx_rcv against hand-made packets or against a second session. The helpers
 * at the top build the expected packets (hdr, strpkt, head, value). The send tests compare them
 * with what the peer's end reads, while the receive tests feed them in and take the outcome
 * through Received, which releases what was handed over. Sends too large for a socket buffer need
 * a reader running beside them, either a thread in the send tests or a forked sender in the
 * receive tests. The failure tests also look at acx_errno, at the cleared slots and at what is
 * left in the session.
 */
#include "acx/argvec.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "acx/session.h"
#include "acx/tests/acx_testutil.h"
#include "nlp/connection.h"
#include "nlp/packet.h"
#include "nlp/reqcodes.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/xmldoc.h"

namespace {
using acxtest::chain;
using acxtest::pool_text;
using acxtest::Props;
using acxtest::SenderProcess;
using acxtest::SessionPair;
using acxtest::WireSession;
using nlptest::B;
using nlptest::Bytes;
using nlptest::cat;
using nlptest::zeros;

// A header as it travels (packet number 0).
Bytes hdr(int code, int param, int len) {
  // Four 16-bit fields, high byte first: code, parameter, packet number, payload length. A length
  // of 5538 (0x15a2) travels as 15 a2. The length has only two bytes, so a payload above 65535
  // cannot be described here, and longer values must be split into several packets by the test.
  return B({code >> 8, code & 0xff, param >> 8, param & 0xff, 0, 0, (len >> 8) & 0xff, len & 0xff});
}

// A string packet: each text with its NUL, then 10 zero bytes.
Bytes strpkt(int code, int param, std::vector<std::string> texts) {
  // The length in the header counts the NULs and the 10 closing zeros. For the texts "0", "0",
  // "12" and "" the payload is 2 + 2 + 3 + 1 + 10 = 18 bytes.
  Bytes payload;
  for (const auto &t : texts) {
    payload.insert(payload.end(), t.begin(), t.end());
    payload.push_back(0);
  }
  payload.resize(payload.size() + 10, 0);
  return cat({hdr(code, param, static_cast<int>(payload.size())), payload});
}

// A vector head (code 99, parameter 4).
Bytes head(const std::string &argc, const std::string &last, const std::string &transnum,
           const std::string &map) {
  // The four texts are the value count, the last-vector flag, the transaction number and the type
  // map. The map holds one "index:type," entry per value, the final comma included. A binary value
  // has no type number of its own: its entry carries minus its size in bytes, as in "0:-4128,".
  return strpkt(0x63, 4, {argc, last, transnum, map});
}

// A value packet with parameter 4.
Bytes value(int code, const Bytes &payload) {
  // Serves for the first or only packet of a value. The continuations of elements and lists (codes
  // 103 and 112) are written with hdr directly, because their parameter is 0 or 1 and not 4.
  return cat({hdr(code, 4, static_cast<int>(payload.size())), payload});
}

// What the session sends while send() runs: n bytes, read by a thread of its own so
// that a sender larger than the socket buffer does not block.
Bytes capture(WireSession &s, size_t n, const std::function<void()> &send) {
  // The reader thread writes out, so it may be looked at only after the join. An ASSERT_ inside
  // the send lambda leaves just that lambda, so the join is still reached when the send fails.
  Bytes out;
  std::thread reader([&] { out = s.wire.sent_exactly(n); });
  send();
  reader.join();
  return out;
}

// A text as it lies in a payload. The NUL is part of the payload length, so an empty text still
// takes one byte.
Bytes text0(const std::string &s) {
  Bytes b = B(s);
  b.push_back(0);
  return b;
}

// One received vector, released at the end.
struct Received {
  // The starting values are ones acx_rcv would not produce, so a test can tell a slot that was
  // cleared (0 or null) from one that was never touched (-7 or address 1).
  int argc = -7;
  void **values = reinterpret_cast<void **>(0x1);
  int *types = reinterpret_cast<int *>(0x1);
  int last = -7;
  int result = 0;
  Received() = default;
  // Receives at once on construction. With blocking set to ACX_BREAK the call may stop early with
  // result -2, and then nothing has been handed over yet.
  Received(pacx *acx, int blocking = 1) { result = acx_rcv(acx, &argc, &values, &types, &last, blocking); }
  Received(const Received &) = delete;
  Received &operator=(const Received &) = delete;
  // Swapping lets a loop write r = Received(...) again and again: the old contents move into the
  // temporary, whose destructor releases them if they were a complete vector. A plain member copy
  // would lose the old vector or release the new one twice.
  Received &operator=(Received &&o) noexcept {
    std::swap(argc, o.argc);
    std::swap(values, o.values);
    std::swap(types, o.types);
    std::swap(last, o.last);
    std::swap(result, o.result);
    return *this;
  }
  ~Received() {
    // Only a result of -1 hands a vector to the caller. After 0 or -2 there is nothing to release,
    // and a default-made object still holds address 1 in its pointers, which must not reach
    // dts_free. An empty vector succeeds with null values, hence the second test.
    if (result == -1 && values) dts_free(argc, values, types, 1);
  }
  // These accessors cast without looking at the types array or the index. Call them only after
  // asserting that the result is -1 and that the count and type are as expected.
  std::string text(int i) const { return static_cast<char *>(values[i]); }
  int int4(int i) const { return *static_cast<std::int32_t *>(values[i]); }
  plist *list(int i) const { return static_cast<plist *>(values[i]); }
  plist_elem *elem(int i) const { return static_cast<plist_elem *>(values[i]); }
};

// A list whose list-level chain and element chains hold the pairs in the order given.
plist *make_list(const std::string &name, Props lprops, std::vector<Props> elems) {
  // The value "(null)" in lprops stands for a null pointer, the same spelling that chain() gives
  // back for one. Element properties have no such case: there the word would be stored as text.
  plist *l = newlist();
  // A new list already owns a name, so that block is freed before the pointer is replaced, or it
  // would leak.
  xmfree(l->name);
  l->name = pool_text(name);
  // The put calls add at the front of a chain, so the pairs are walked backwards. Given {a, b}, b
  // goes in first and a lands before it, which leaves the chain as a, b.
  for (auto it = lprops.rbegin(); it != lprops.rend(); ++it)
    xlputprop(l, it->first.c_str(), it->second == "(null)" ? nullptr : pool_text(it->second));
  plist_elem *prev = nullptr;
  for (const auto &props : elems) {
    // Each new element is placed after the previous one, with a null prev for the first, so
    // elements keep their given order without the backward walk that properties need.
    plist_elem *e = xpielem(prev, l);
    for (auto it = props.rbegin(); it != props.rend(); ++it)
      xputprop(e, it->first.c_str(), pool_text(it->second));
    prev = e;
  }
  return l;
}

// ---------------------------------------------------------------------------
// Sending: the bytes on the wire

TEST(AcxSnd, HeadAndEveryScalarType) {
  // The seven values go out as one packet each, in index order, after the head. The transaction
  // number 7 set here comes back as the head's third text. An integer takes four bytes, high byte
  // first, and the shared-memory value three such words, so -2 travels as ff ff ff fe.
  WireSession s;
  s.acx->transnum = 7;
  std::int32_t one = 1;
  std::int32_t shm[3] = {0x01020304, -2, 3};
  void *values[] = {const_cast<char *>("ab"), const_cast<char *>("m"), nullptr, &one, nullptr, shm,
                    nullptr};
  int types[] = {DTS_ASCIIZ, DTS_DSP_MESSAGE, DTS_MESSAGE, DTS_INT4, DTS_NOT_AN_ARG, DTS_SHM, DTS_INT4};
  ASSERT_EQ(acx_snd(s.acx, 7, values, types, 1, 1), -1);
  EXPECT_EQ(s.wire.sent(),
            cat({head("7", "1", "7", "0:1,1:2,2:7,3:5,4:8,5:9,6:5,"),
                 value(100, B({'a', 'b', 0})),
                 value(101, B({'m', 0})),
                 value(113, B({0, 0})),  // a null text
                 value(104, B({0, 0, 0, 1})),
                 hdr(114, 4, 0),
                 value(119, B({1, 2, 3, 4, 0xff, 0xff, 0xff, 0xfe, 0, 0, 0, 3})),
                 value(104, B({0, 0, 0, 0}))}));  // a null integer sends 0
}

// With a count of 0 the two arrays may be null. The empty type map is still written as a text of
// its own, a lone NUL, so the head always has four texts.
TEST(AcxSnd, EmptyVectorIsTheHeadAlone) {
  WireSession s;
  s.acx->transnum = 12;
  ASSERT_EQ(acx_snd(s.acx, 0, nullptr, nullptr, 0, 1), -1);
  EXPECT_EQ(s.wire.sent(), head("0", "0", "12", ""));
}

// The percent sign must reach the peer unchanged, which shows that the message is not used as a
// format. The head says "0" for last, so the transaction goes on after a display message.
TEST(AcxSnd, DisplayMessageVector) {
  WireSession s;
  ASSERT_EQ(acx_snd_dspmsg(s.acx, "50%"), -1);
  EXPECT_EQ(s.wire.sent(), cat({head("1", "0", "0", "0:2,"), value(101, text0("50%"))}));
}

// The text sent starts with "<?xml?>" although the parsed source had no declaration. The document
// stays the caller's after the send and is deleted at the end of the test.
TEST(AcxSnd, XmlDocumentAsItsCompactText) {
  WireSession s;
  okuml_doc *doc = new_okuml();
  ASSERT_EQ(okuml_read_memory(doc, "<r a=\"1\"><c>t</c></r>"), 0);
  void *values[] = {doc};
  int types[] = {DTS_XML};
  ASSERT_EQ(acx_snd(s.acx, 1, values, types, 0, 1), -1);
  EXPECT_EQ(s.wire.sent(),
            cat({head("1", "0", "0", "0:10,"), value(120, text0("<?xml?><r a=\"1\"><c>t</c></r>"))}));
  delete_okuml(doc);
}

// Each row runs on a fresh session, so sent() holds the bytes of that row only. A null list or
// element is not an error: it goes as an empty one, L with an empty name and E, or T and E.
TEST(AcxSnd, ListAndElementChunks) {
  struct Row {
    const char *what;
    int type;
    std::function<void *()> make;
    Bytes expected;
  };
  Bytes list_payload = cat({B("L"), text0("LST"), B("I"), text0("a"), text0("1"), B("I"), text0("b"),
                            text0(""),  // a null value goes as an empty one
                            B("T"), B("P"), text0("x"), text0("y"), B("T"), B("E")});
  std::vector<Row> rows = {
      {"list", DTS_LIST,
       [] {
         return make_list("LST", {{"a", "1"}, {"b", "(null)"}}, {{{"x", "y"}}, {}});
       },
       value(105, list_payload)},
      {"null list", DTS_LIST, [] { return static_cast<void *>(nullptr); }, value(105, B({'L', 0, 'E'}))},
      {"element", DTS_ELEM,
       [] {
         // An element is built inside a list and then taken out: elems is cleared before freelist,
         // or the element would be released together with its list.
         plist *l = make_list("", {}, {{{"p", "1"}, {"q", ""}}});
         plist_elem *e = l->elems;
         l->elems = nullptr;
         freelist(l);
         return static_cast<void *>(e);
       },
       value(102, cat({B("T"), B("P"), text0("p"), text0("1"), B("P"), text0("q"), text0(""), B("E")}))},
      {"null element", DTS_ELEM, [] { return static_cast<void *>(nullptr); }, value(102, B({'T', 'E'}))},
  };
  for (auto &row : rows) {
    WireSession s;
    void *values[] = {row.make()};
    int types[] = {row.type};
    ASSERT_EQ(acx_snd(s.acx, 1, values, types, 1, 1), -1) << row.what;
    EXPECT_EQ(s.wire.sent(), cat({head("1", "1", "0", "0:" + std::to_string(row.type) + ","), row.expected}))
        << row.what;
    // acx_snd leaves lists and elements with the caller, so whatever the row made is freed here.
    if (row.type == DTS_LIST) freelist(static_cast<plist *>(values[0]));
    if (row.type == DTS_ELEM && values[0]) freeelem(static_cast<plist_elem *>(values[0]));
  }
}

// 1000 elements of one 66-byte property: 71002 bytes of entries. The 923rd element's
// 'T' still fits the first chunk, its property does not.
constexpr int kBigElems = 1000;
// One element takes 71 bytes: T, P, "p" with its NUL, and 66 bytes with theirs (1 + 1 + 2 + 67). A
// thousand of them make 71000, and L with the empty name adds 2.
const std::string kBigValue(66, 'v');

// The first four bytes of every value are replaced by 1000 + i, which always has four digits here.
// The values differ while their length stays 66, so a lost or swapped element shows and the chunk
// arithmetic still holds.
plist *big_list() {
  plist *l = newlist();
  plist_elem *prev = nullptr;
  for (int i = 0; i < kBigElems; ++i) {
    prev = xpielem(prev, l);
    std::string v = kBigValue;
    v.replace(0, 4, std::to_string(1000 + i));
    xputprop(prev, "p", pool_text(v));
  }
  return l;
}

// Must build its value exactly as big_list does. The T is left to the caller because the chunk
// boundary falls between the T of element 922 and its P.
Bytes big_entry(int i) {
  std::string v = kBigValue;
  v.replace(0, 4, std::to_string(1000 + i));
  return cat({B("P"), text0("p"), text0(v)});
}

TEST(AcxSnd, ListOfSeventyThousandBytesTakesTwoChunks) {
  // The peer must drain while the list goes out.
  SessionPair p;
  // The reader runs on p.b's descriptor until end of file, while the main thread sends. Nothing
  // but raw bytes is read there, so the session object at that end is not involved.
  plist *l = big_list();
  void *values[] = {l};
  int types[] = {DTS_LIST};
  Bytes wire;
  std::thread reader([&] {
    unsigned char buf[65536];
    ssize_t n;
    while ((n = read(acx_fd(p.b), buf, sizeof buf)) > 0) wire.insert(wire.end(), buf, buf + n);
  });
  ASSERT_EQ(acx_snd(p.a, 1, values, types, 1, 1), -1);
  // Ends the stream, so that the reader's read returns 0 and the join can finish.
  shutdown(acx_fd(p.a), SHUT_WR);
  reader.join();
  // 922 whole elements reach 2 + 922 * 71 = 65464 bytes, and one more T makes 65465. The next
  // property needs 70 bytes plus one for the end byte, 65536 in all, one more than a packet can
  // hold. So N closes the chunk at 65466 bytes.
  Bytes first = cat({B("L"), text0("")});
  for (int i = 0; i < 922; ++i) first = cat({first, B("T"), big_entry(i)});
  first = cat({first, B("T"), B("N")});
  // The second chunk goes straight on with the property of element 922, with no new T. That is 70
  // bytes, then 77 elements of 71, then E: 5538.
  Bytes second = big_entry(922);
  for (int i = 923; i < kBigElems; ++i) second = cat({second, B("T"), big_entry(i)});
  second.push_back('E');
  ASSERT_EQ(first.size(), 65466u);
  ASSERT_EQ(second.size(), 5538u);
  EXPECT_EQ(wire, cat({head("1", "1", "0", "0:6,"), value(105, first), hdr(112, 0, 5538), second}));
  freelist(l);
}

// The packet length field stops at 65535, so the two cases sit on either side of that limit. The
// type given to acx_snd is minus the size, and the same number appears in the type map.
TEST(AcxSnd, BinaryChunks) {
  std::vector<unsigned char> data(65536);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7);
  Bytes first(data.begin(), data.begin() + 65535);
  {  // 65535 bytes: one NR_BINARY
    WireSession s;
    void *values[] = {data.data()};
    int types[] = {-65535};
    Bytes expected = cat({head("1", "0", "0", "0:-65535,"), value(116, first)});
    EXPECT_EQ(capture(s, expected.size(), [&] { ASSERT_EQ(acx_snd(s.acx, 1, values, types, 0, 1), -1); }),
              expected);
  }
  {  // 65536 bytes: NR_BINARY of 65535, NR_BINARY_NEXT of 1
    WireSession s;
    void *values[] = {data.data()};
    int types[] = {-65536};
    Bytes expected =
        cat({head("1", "0", "0", "0:-65536,"), value(116, first), value(117, B({data[65535]}))});
    EXPECT_EQ(capture(s, expected.size(), [&] { ASSERT_EQ(acx_snd(s.acx, 1, values, types, 0, 1), -1); }),
              expected);
    // Nothing may follow the one-byte continuation, such as an empty closing packet.
    EXPECT_TRUE(s.wire.sent().empty());
  }
}

// The release function receives only the block, so the count lives in a global shared by several
// tests. A new test that counts releases should set it to 0 first.
int bin_released = 0;
int count_bin_free(void *p) {
  ++bin_released;
  return xmfree(p);
}

// In header mode the value points at a block with 8 bytes in front of the data. Those bytes are
// not sent, and the size in the type leaves them out: -65536 for a block of 8 + 65536. The session
// frees the whole block through the function set with acx_set_bin_free.
TEST(AcxSnd, BinaryInHeaderModeIsReleasedOnce) {
  WireSession s;
  auto *block = static_cast<unsigned char *>(oku_malloc(8 + 65536));
  for (int i = 0; i < 65536; ++i) block[8 + i] = static_cast<unsigned char>(i * 3);
  acx_set_binary_header_mode(s.acx, 1);
  acx_set_bin_free(s.acx, count_bin_free);
  void *values[] = {block};
  int types[] = {-65536};
  // The expected bytes are copied out before the send, because the block has been freed by the
  // time acx_snd returns.
  Bytes first(block + 8, block + 8 + 65535);
  unsigned char last_byte = block[8 + 65535];
  Bytes expected = cat({head("1", "1", "0", "0:-65536,"), value(116, first), value(117, B({last_byte}))});
  EXPECT_EQ(capture(s, expected.size(), [&] { ASSERT_EQ(acx_snd(s.acx, 1, values, types, 1, 1), -1); }),
            expected);
  EXPECT_EQ(bin_released, 1);
}

// A vector of many short values leaves in gathered writes, byte for byte as the
// values are encoded one by one, a binary value among them included, and the binary
// block is released once.
TEST(AcxSnd, ManyShortValuesAroundABinary) {
  WireSession s;
  acx_set_bin_free(s.acx, count_bin_free);
  bin_released = 0;
  // The binary value sits in the middle, so short values are waiting before it and more follow it.
  // Its 70000 bytes are two packets, 65535 and 4465, which must come out in their place among the
  // texts.
  constexpr int kCount = 3001, kBinaryAt = 1500, kBinaryLen = 70000;
  auto *block = static_cast<unsigned char *>(oku_malloc(kBinaryLen));
  for (int i = 0; i < kBinaryLen; ++i) block[i] = static_cast<unsigned char>(i * 5 + 1);
  // Sized in full before use: values keeps pointers into these strings, and a growing vector would
  // move them.
  std::vector<std::string> texts(kCount);
  std::vector<void *> values;
  std::vector<int> types;
  std::string map;
  Bytes body;
  for (int i = 0; i < kCount; ++i) {
    if (i == kBinaryAt) {
      values.push_back(block);
      types.push_back(-kBinaryLen);
      body = cat({body, value(116, Bytes(block, block + 65535)), hdr(117, 4, kBinaryLen - 65535),
                  Bytes(block + 65535, block + kBinaryLen)});
    } else {
      texts[static_cast<size_t>(i)] = "text number " + std::to_string(i);
      values.push_back(texts[static_cast<size_t>(i)].data());
      types.push_back(DTS_ASCIIZ);
      body = cat({body, value(100, text0(texts[static_cast<size_t>(i)]))});
    }
    map += std::to_string(i) + ":" + std::to_string(types.back()) + ",";
  }
  Bytes expected = cat({head(std::to_string(kCount), "1", "0", map), body});
  Bytes got = capture(s, expected.size(),
                      [&] { ASSERT_EQ(acx_snd(s.acx, kCount, values.data(), types.data(), 1, 1), -1); });
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
  EXPECT_EQ(bin_released, 1);
  // The session gathers writes by itself for the length of one vector. Afterwards the connection
  // must be back in its direct mode with an empty queue, or a later write would stay behind
  // unsent.
  EXPECT_FALSE(s.acx->pconn->flags & PCONN_DELAYED);
  EXPECT_EQ(s.acx->pconn->wqueue, nullptr);
}

// A vector of one binary value (an archive record) leaves in one write: its head and
// the value's packet together, not a write for each.
TEST(AcxSnd, AVectorOfOneBinaryValueLeavesInOneWrite) {
  // A packet socket is used because a stream would join separate writes and hide their number.
  // Here one write gives one entry in writes_seen.
  acxtest::SessionPair pair(SOCK_SEQPACKET);
  Bytes block(4128);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 7 + 3);
  void *values[1] = {block.data()};
  int types[1] = {-4128};
  ASSERT_EQ(acx_snd(pair.a, 1, values, types, 0, 1), -1);
  auto writes = acxtest::writes_seen(pair.b->pconn->sockfd);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], cat({head("1", "0", "0", "0:-4128,"), value(116, block)}));
}

// On a connection whose owner chose delayed writes the vector may still be queued
// when acx_snd returns: the binary value's bytes are the layer's own by then, and the
// caller may refill its block at once.
TEST(AcxSnd, ABinaryValueQueuedForTheConnectionsOwnerIsCopied) {
  WireSession s;
  // The flag set before the call marks delayed writing as the owner's choice. The capacity of 1
  // MiB is far above the 70000 bytes and their headers, so nothing is forced out during acx_snd.
  s.acx->pconn->flags |= PCONN_DELAYED;
  s.acx->pconn->wcapacity = 1 << 20;
  Bytes original(70000);
  for (size_t i = 0; i < original.size(); ++i) original[i] = static_cast<unsigned char>(i * 11 + 5);
  Bytes block = original;
  void *values[1] = {block.data()};
  int types[1] = {-70000};
  ASSERT_EQ(acx_snd(s.acx, 1, values, types, 1, 1), -1);
  EXPECT_TRUE(s.wire.sent().empty());
  // Overwrites the caller's block while the vector is still queued. Had the queue kept a pointer
  // into it, zeros would go out in the flush below.
  std::fill(block.begin(), block.end(), 0);
  const Bytes expected = cat({head("1", "1", "0", "0:-70000,"), value(116, Bytes(original.begin(), original.begin() + 65535)),
                              hdr(117, 4, 70000 - 65535), Bytes(original.begin() + 65535, original.end())});
  Bytes got;
  // Flushing runs in its own thread because 70000 bytes may not fit the socket buffer until this
  // thread starts to read.
  std::thread flusher([&] { EXPECT_EQ(nlp_flush_writes(s.acx->pconn), -1); });
  got = s.wire.sent_exactly(expected.size());
  flusher.join();
  EXPECT_TRUE(got == expected);
  // The flag was there before the call, so it has to survive both acx_snd and the flush, unlike in
  // the tests where the layer gathers on its own.
  EXPECT_TRUE(s.acx->pconn->flags & PCONN_DELAYED);
}

// Values gathered for a peer that has closed: the failure shows when the gathered
// writes go out (error 8), and a binary value that was never handed over is released
// once, by the layer.
TEST(AcxSnd, PeerThatClosedBeforeGatheredValuesAndABinary) {
  // The peer's NR_CLOSE is already waiting when the send starts. Ownership of the binary block
  // passes to the layer even though acx_snd answers 0, so a caller with a release function set
  // must not free it again after a failure.
  WireSession s;
  acx_set_bin_free(s.acx, count_bin_free);
  bin_released = 0;
  s.wire.feed(hdr(NR_CLOSE, 0, 0));
  s.wire.close_peer();
  auto *block = static_cast<unsigned char *>(oku_malloc(16));
  std::memset(block, 7, 16);
  void *values[] = {const_cast<char *>("x"), const_cast<char *>("y"), block};
  int types[] = {DTS_ASCIIZ, DTS_ASCIIZ, -16};
  EXPECT_EQ(acx_snd(s.acx, 3, values, types, 1, 1), 0);
  EXPECT_EQ(acx_errno, ACX_PEERCLOSED);
  EXPECT_EQ(nlp_errno, 34);
  EXPECT_EQ(bin_released, 1);
  EXPECT_FALSE(s.acx->pconn->flags & PCONN_DELAYED);
  EXPECT_EQ(s.acx->pconn->wqueue, nullptr);
}

// More gathered values than one write takes, for a peer that has closed: the first
// write finds its NR_CLOSE, and the packets still queued are not tried again.
TEST(AcxSnd, PeerThatClosedBeforeManyGatheredValues) {
  WireSession s;
  s.wire.feed(hdr(NR_CLOSE, 0, 0));
  s.wire.close_peer();
  std::vector<void *> values(3000, const_cast<char *>("a text of some length"));
  std::vector<int> types(values.size(), DTS_ASCIIZ);
  EXPECT_EQ(acx_snd(s.acx, static_cast<int>(values.size()), values.data(), types.data(), 1, 1), 0);
  EXPECT_EQ(acx_errno, ACX_PEERCLOSED);
  EXPECT_EQ(nlp_errno, 34);
  // The descriptor has been given up at the first failing write, and the queue is emptied along
  // with it. Without that, the remaining packets would be offered to a dead connection.
  EXPECT_EQ(s.acx->pconn->sockfd, -1);
  EXPECT_FALSE(s.acx->pconn->flags & PCONN_DELAYED);
  EXPECT_EQ(s.acx->pconn->wqueue, nullptr);
}

TEST(AcxSnd, RefusedVectorsSendNothing) {
  // A good text stands before the bad value in each vector. That nothing at all was sent shows
  // that the whole vector is checked before the head goes out, so the peer never sees half of a
  // refused one.
  std::int32_t n = 1;
  struct Row {
    const char *what;
    int type;
    void *value;
  } rows[] = {
      {"type 0", 0, &n}, {"type 4", 4, &n}, {"type 11", 11, &n}, {"null shm", DTS_SHM, nullptr},
      {"null binary", -4, nullptr},
  };
  for (const auto &r : rows) {
    WireSession s;
    void *values[] = {const_cast<char *>("x"), r.value};
    int types[] = {DTS_ASCIIZ, r.type};
    EXPECT_EQ(acx_snd(s.acx, 2, values, types, 1, 1), 0) << r.what;
    EXPECT_EQ(acx_errno, ACX_BADPARAM) << r.what;
    EXPECT_TRUE(s.wire.sent().empty()) << r.what;
  }
}

// The object is checked before its state: a null object gives ACX_BADID, a real one without a
// connection ACX_NOTCONNECTED.
TEST(AcxSnd, BadObjectOrNotConnected) {
  EXPECT_EQ(acx_snd(nullptr, 0, nullptr, nullptr, 1, 1), 0);
  EXPECT_EQ(acx_errno, ACX_BADID);
  WireSession s;
  s.acx->status = ACX_NOT_CONNECTED;
  EXPECT_EQ(acx_snd(s.acx, 0, nullptr, nullptr, 1, 1), 0);
  EXPECT_EQ(acx_errno, ACX_NOTCONNECTED);
  EXPECT_TRUE(s.wire.sent().empty());
}

TEST(AcxSnd, PeerThatClosedGivesErrorEight) {
  WireSession s;
  s.wire.feed(hdr(NR_CLOSE, 0, 0));
  s.wire.close_peer();
  void *values[] = {const_cast<char *>("x")};
  int types[] = {DTS_ASCIIZ};
  EXPECT_EQ(acx_snd(s.acx, 1, values, types, 1, 1), 0);
  EXPECT_EQ(acx_errno, ACX_PEERCLOSED);
  EXPECT_EQ(nlp_errno, 34);
}

// On a replay connection the vector is printed on the standard output and the socket stays
// untouched.
TEST(AcxSnd, ReplayModePrintsTheVector) {
  WireSession s;
  s.wire.conn->replay = 1;
  void *values[] = {const_cast<char *>("hi")};
  int types[] = {DTS_ASCIIZ};
  testing::internal::CaptureStdout();
  EXPECT_EQ(acx_snd(s.acx, 1, values, types, 1, 1), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "VECTOR {\n\tNB_ARGS\t\"1\"\n\n\tASCIIZ\t\"hi\"\n\n\tLAST\n}\n");
  s.wire.conn->replay = 0;
  EXPECT_TRUE(s.wire.sent().empty());
}

// ---------------------------------------------------------------------------
// Receiving

TEST(AcxRcv, EveryScalarTypeFromBytes) {
  // The transaction number in the head must equal the session's, here 3. The words of the
  // shared-memory value are read high byte first: 00 00 01 00 is 256 and 80 00 00 00 is INT32_MIN.
  // A text packet of two NULs reads as an empty text.
  WireSession s;
  s.acx->transnum = 3;
  s.acx->status = ACX_IN_TRANSACTION;
  s.wire.feed(cat({head("6", "1", "3", "0:1,1:2,2:7,3:5,4:8,5:9,"), value(100, text0("ab")),
                   value(101, B({0, 0})), value(113, text0("m")), value(104, B({0xff, 0xff, 0xff, 0xfe})),
                   hdr(114, 4, 0), value(119, B({0, 0, 1, 0, 0, 0, 0, 2, 0x80, 0, 0, 0}))}));
  Received r(s.acx);
  ASSERT_EQ(r.result, -1);
  ASSERT_EQ(r.argc, 6);
  EXPECT_EQ(r.last, -1);
  EXPECT_EQ(r.text(0), "ab");
  EXPECT_EQ(r.text(1), "");
  EXPECT_EQ(r.text(2), "m");
  EXPECT_EQ(r.int4(3), -2);
  EXPECT_EQ(r.values[4], nullptr);
  auto *shm = static_cast<std::int32_t *>(r.values[5]);
  EXPECT_EQ(shm[0], 256);
  EXPECT_EQ(shm[1], 2);
  EXPECT_EQ(shm[2], INT32_MIN);
  EXPECT_EQ(std::vector<int>(r.types, r.types + 6), (std::vector<int>{1, 2, 7, 5, 8, 9}));
  EXPECT_EQ(s.acx->status, ACX_SESSION_OPEN);  // the last vector ends the transaction
  EXPECT_EQ(s.acx->dts_state, DTS_WAIT);
  EXPECT_EQ(s.acx->values, nullptr);
}

TEST(AcxRcv, EmptyVectorAndNotLast) {
  // Both heads are fed at once, so the first receive must stop at the end of its own head. The
  // second head says "5" for last, which is reported as -1 like any other nonzero number.
  WireSession s;
  s.acx->status = ACX_IN_TRANSACTION;
  s.wire.feed(cat({head("0", "0", "0", ""), head("0", "5", "0", "")}));
  Received r(s.acx);
  ASSERT_EQ(r.result, -1);
  EXPECT_EQ(r.argc, 0);
  EXPECT_EQ(r.values, nullptr);
  EXPECT_EQ(r.types, nullptr);
  EXPECT_EQ(r.last, 0);
  EXPECT_EQ(s.acx->status, ACX_IN_TRANSACTION);
  Received r2(s.acx);  // any nonzero number is last
  ASSERT_EQ(r2.result, -1);
  EXPECT_EQ(r2.last, -1);
  EXPECT_EQ(s.acx->status, ACX_SESSION_OPEN);
}

TEST(AcxRcv, PropertyOrderOfAReceivedList) {
  // Each received pair goes to the front of its chain, so a chain comes out in the reverse of the
  // wire order: a, b arrives as b, a. Elements keep the wire order. A list that is received and
  // sent on therefore has its properties turned round.
  WireSession s;
  Bytes chunk = cat({B("L"), text0("N"), B("I"), text0("a"), text0("1"), B("I"), text0("b"), text0("2"),
                     B("T"), B("P"), text0("x"), text0("1"), B("P"), text0("y"), text0("2"), B("T"), B("P"),
                     text0("z"), text0(""), B("E")});
  s.wire.feed(cat({head("1", "1", "0", "0:6,"), value(105, chunk)}));
  Received r(s.acx);
  ASSERT_EQ(r.result, -1);
  plist *l = r.list(0);
  EXPECT_STREQ(l->name, "N");
  EXPECT_EQ(chain(l->props), (Props{{"b", "2"}, {"a", "1"}}));
  ASSERT_NE(l->elems, nullptr);
  EXPECT_EQ(chain(l->elems->props), (Props{{"y", "2"}, {"x", "1"}}));
  ASSERT_NE(l->elems->next, nullptr);
  EXPECT_EQ(chain(l->elems->next->props), (Props{{"z", ""}}));
  EXPECT_EQ(l->elems->next->next, nullptr);
}

TEST(AcxRcv, ElementOverTwoChunks) {
  // N at the end of the first chunk says that another follows, and E ends the value. The property
  // in the second chunk joins the element opened in the first, so one element holds both.
  WireSession s;
  s.wire.feed(cat({head("1", "1", "0", "0:3,"),
                   value(102, cat({B("T"), B("P"), text0("a"), text0("1"), B("N")})),
                   cat({hdr(103, 0, 6), B("P"), text0("b"), text0("2"), B("E")})}));
  Received r(s.acx);
  ASSERT_EQ(r.result, -1);
  EXPECT_EQ(chain(r.elem(0)->props), (Props{{"b", "2"}, {"a", "1"}}));
  EXPECT_EQ(r.types[0], DTS_ELEM);
}

TEST(AcxRcv, NamesAndValuesUpTo1023Bytes) {
  // 1023 bytes is the longest name accepted. The table of malformed vectors has the same names one
  // byte longer, and those fail.
  WireSession s;
  std::string n1023(1023, 'n'), v1023(1023, 'v');
  s.wire.feed(cat({head("1", "1", "0", "0:6,"),
                   value(105, cat({B("L"), text0(n1023), B("T"), B("P"), text0(n1023), text0(v1023), B("E")}))}));
  Received r(s.acx);
  ASSERT_EQ(r.result, -1);
  EXPECT_EQ(std::string(r.list(0)->name), n1023);
  EXPECT_EQ(chain(r.list(0)->elems->props), (Props{{n1023, v1023}}));
}

// Values are bounded by the chunk that carries them, not by the 1023 bytes of names:
// a 2000-byte value of a list, of an element and at list level arrives whole.
TEST(AcxRcv, ValuesLongerThanNamesArriveWhole) {
  const std::string v1024(1024, 'v'), v2000(2000, 'w');
  WireSession s;
  s.wire.feed(cat({head("2", "1", "0", "0:6,1:3,"),
                   value(105, cat({B("L"), text0("drives"), B("I"), text0("NAME"), text0(v1024), B("T"), B("P"),
                                   text0("NAME"), text0(v2000), B("E")})),
                   value(102, cat({B("T"), B("P"), text0("NAME"), text0(v2000), B("E")}))}));
  Received r(s.acx);
  ASSERT_EQ(r.result, -1);
  EXPECT_EQ(chain(r.list(0)->props), (Props{{"NAME", v1024}}));
  EXPECT_EQ(chain(r.list(0)->elems->props), (Props{{"NAME", v2000}}));
  EXPECT_EQ(chain(r.elem(1)->props), (Props{{"NAME", v2000}}));
}

TEST(AcxRcv, RoundTripOfEveryType) {
  // Both ends need the same transaction number, or the receiver would refuse the head. The null
  // DTS_MESSAGE sent last arrives as an empty text and not as a null pointer, so a round trip does
  // not keep that difference.
  SessionPair p;
  p.a->transnum = p.b->transnum = 41;
  plist *l = make_list("L", {{"lp", "lv"}}, {{{"a", "1"}}, {{"b", "2"}, {"c", "3"}}});
  plist *el = make_list("", {}, {{{"k", "v"}}});
  plist_elem *e = el->elems;
  el->elems = nullptr;
  freelist(el);
  okuml_doc *doc = new_okuml();
  okuml_read_memory(doc, "<a><b x=\"y\"/></a>");
  std::int32_t num = -123456789;
  std::int32_t shm[3] = {77, 88, -99};
  unsigned char bin[5] = {0, 1, 0xff, 'a', 0};
  void *values[] = {const_cast<char *>("t\"x"), &num, l, e, doc, nullptr, shm, bin, nullptr};
  int types[] = {DTS_ASCIIZ, DTS_INT4, DTS_LIST, DTS_ELEM, DTS_XML, DTS_NOT_AN_ARG, DTS_SHM, -5, DTS_MESSAGE};
  ASSERT_EQ(acx_snd(p.a, 9, values, types, 0, 1), -1);
  Received r(p.b);
  ASSERT_EQ(r.result, -1);
  ASSERT_EQ(r.argc, 9);
  EXPECT_EQ(std::vector<int>(r.types, r.types + 9), (std::vector<int>{1, 5, 6, 3, 10, 8, 9, -5, 7}));
  EXPECT_EQ(r.text(0), "t\"x");
  EXPECT_EQ(r.int4(1), num);
  EXPECT_EQ(chain(r.list(2)->props), (Props{{"lp", "lv"}}));
  EXPECT_EQ(chain(r.list(2)->elems->props), (Props{{"a", "1"}}));
  EXPECT_EQ(chain(r.list(2)->elems->next->props), (Props{{"c", "3"}, {"b", "2"}}));
  EXPECT_EQ(chain(r.elem(3)->props), (Props{{"k", "v"}}));
  char *xml = okuml_dump(static_cast<okuml_doc *>(r.values[4]));
  EXPECT_STREQ(xml, "<?xml?><a><b x=\"y\"/></a>");
  xmfree(xml);
  EXPECT_EQ(std::memcmp(r.values[6], shm, 12), 0);  // the same three words
  EXPECT_EQ(std::memcmp(r.values[7], bin, 5), 0);
  EXPECT_EQ(r.text(8), "");
  EXPECT_EQ(r.last, 0);
  freelist(l);
  freeelem(e);
  delete_okuml(doc);
}

TEST(AcxRcv, VectorsOfFewAndOfManyValuesRoundTrip) {
  // The receiver keeps the marks of a short vector's map on its stack and a long one's
  // in a block: both sizes, and the size between them.
  for (int count : {1, 64, 65, 300}) {
    // Counts 64 and 65 are neighbours, so an off-by-one where the receiver changes from stack to
    // block shows in one of them.
    SessionPair p;
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) texts.push_back("value " + std::to_string(i));
    std::vector<void *> values;
    for (std::string &t : texts) values.push_back(t.data());
    std::vector<int> types(static_cast<size_t>(count), DTS_ASCIIZ);
    ASSERT_EQ(acx_snd(p.a, count, values.data(), types.data(), 1, 1), -1) << count;
    Received r(p.b);
    ASSERT_EQ(r.result, -1) << count;
    ASSERT_EQ(r.argc, count);
    for (int i = 0; i < count; ++i) EXPECT_EQ(r.text(i), texts[static_cast<size_t>(i)]) << count;
    EXPECT_EQ(r.last, -1);
  }
}

TEST(AcxRcv, SeventyThousandByteListAcrossChunks) {
  SessionPair p;
  plist *l = big_list();
  void *values[] = {l, const_cast<char *>("after")};
  int types[] = {DTS_LIST, DTS_ASCIIZ};
  // The list is larger than one packet and may be larger than the socket buffer, so the sender
  // runs in a child while this process receives. The text behind the list shows that reading goes
  // on at the right packet after the last chunk.
  SenderProcess sender(p, [&] { return acx_snd(p.a, 2, values, types, 1, 1); });
  Received r(p.b);
  EXPECT_TRUE(sender.done());
  ASSERT_EQ(r.result, -1);
  plist *got = r.list(0);
  EXPECT_EQ(xnbrnodes(got), kBigElems);
  int i = 0;
  for (plist_elem *e = got->elems; e; e = e->next, ++i) {
    std::string v = kBigValue;
    v.replace(0, 4, std::to_string(1000 + i));
    ASSERT_EQ(chain(e->props), (Props{{"p", v}})) << "element " << i;  // 922 straddles the boundary
  }
  EXPECT_EQ(r.text(1), "after");
  freelist(l);
}

// 65536 bytes need a continuation packet with a single byte, so the receiver must place that byte
// behind the first 65535.
TEST(AcxRcv, BinaryOfTwoChunksIntoABlock) {
  SessionPair p;
  std::vector<unsigned char> data(65536);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i % 251);
  void *values[] = {data.data()};
  int types[] = {-65536};
  ASSERT_EQ(acx_snd(p.a, 1, values, types, 1, 1), -1);
  Received r(p.b);
  ASSERT_EQ(r.result, -1);
  EXPECT_EQ(r.types[0], -65536);
  EXPECT_EQ(std::memcmp(r.values[0], data.data(), data.size()), 0);
}

TEST(AcxRcv, BinaryLargerThanTheFirstBlock) {
  SessionPair p;
  // 16777216 + 70000 = 16847216 bytes, which is 257 full packets and one of 4721. The pattern
  // repeats every 253 bytes, which does not divide the packet size, so a chunk written at a wrong
  // place shows in the comparison.
  const int size = (16 << 20) + 70000;
  std::vector<unsigned char> data(size);
  for (int i = 0; i < size; ++i) data[i] = static_cast<unsigned char>(i % 253);
  void *values[] = {data.data(), const_cast<char *>("tail")};
  int types[] = {-size, DTS_ASCIIZ};
  SenderProcess sender(p, [&] { return acx_snd(p.a, 2, values, types, 1, 1); });
  Received r(p.b);
  EXPECT_TRUE(sender.done());
  ASSERT_EQ(r.result, -1);
  EXPECT_EQ(std::memcmp(r.values[0], data.data(), data.size()), 0);
  EXPECT_EQ(r.text(1), "tail");
}

// A session with a vector limit refuses a vector whose packets pass it, or whose
// binary value announces more, with error 15, and hands nothing over; one within the
// limit is received as ever.
TEST(AcxRcv, VectorPastTheSessionLimitIsRefused) {
  // The big list has 71002 bytes of entries, over the limit of 65536 and under 200000. The binary
  // cases compare the announced size: 100000 is refused under 70000 and accepted under 100016.
  std::vector<unsigned char> data(100000, 7);
  plist *l = big_list();  // about 70,000 bytes in two chunks
  struct Case {
    const char *what;
    void *value;
    int type;
    long limit;
    int result;
  } cases[] = {
      {"list past the limit", l, DTS_LIST, 65536, 0},
      {"list within the limit", l, DTS_LIST, 200000, -1},
      {"binary announcing more", data.data(), -100000, 70000, 0},
      {"binary within the limit", data.data(), -100000, 100000 + 16, -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    SessionPair p;
    acx_set_rcv_limit(p.b, c.limit);
    void *values[] = {c.value};
    int types[] = {c.type};
    SenderProcess sender(p, [&] { return acx_snd(p.a, 1, values, types, 1, 1); });
    Received r(p.b);
    EXPECT_EQ(r.result, c.result);
    if (c.result == 0) {
      EXPECT_EQ(acx_errno, ACX_PROTOCOL);
      EXPECT_EQ(r.values, nullptr);
      EXPECT_EQ(p.b->values, nullptr);
      // After a refusal nobody reads any more. Shutting the socket down makes a write that is
      // still blocked in the child fail, so that done() below does not wait for ever.
      shutdown(acx_fd(p.b), SHUT_RDWR);  // the sender may still be writing
    }
    // Called in the refused cases too, because it reaps the child. Its answer counts only when the
    // vector was accepted, since a refused sender may or may not have got everything out.
    bool sent = sender.done();
    if (c.result == -1) {
      EXPECT_TRUE(sent);
    }
  }
  freelist(l);
}

TEST(AcxRcv, ResumableReceiveOfThreeStrings) {
  WireSession s;
  s.wire.feed(cat({head("3", "1", "0", "0:1,1:1,2:1,"), value(100, text0("one")), value(100, text0("two")),
                   value(100, text0("three"))}));
  // With ACX_BREAK a call reads one value and returns -2 while more are to come. The session keeps
  // the partial vector and the_index, the next value to read; the caller gets nothing until the
  // last call hands over all three.
  Received r1(s.acx, ACX_BREAK);
  EXPECT_EQ(r1.result, -2);
  EXPECT_EQ(r1.argc, 0);
  EXPECT_EQ(r1.values, nullptr);
  EXPECT_EQ(s.acx->the_index, 1);
  EXPECT_EQ(s.acx->dts_state, DTS_INCOMPLETE);
  Received r2(s.acx, ACX_BREAK);
  EXPECT_EQ(r2.result, -2);
  EXPECT_EQ(s.acx->the_index, 2);
  Received r3(s.acx, ACX_BREAK);
  ASSERT_EQ(r3.result, -1);
  ASSERT_EQ(r3.argc, 3);
  EXPECT_EQ(r3.text(0), "one");
  EXPECT_EQ(r3.text(1), "two");
  EXPECT_EQ(r3.text(2), "three");
}

TEST(AcxRcv, ResumableReceiveStopsAfterEachChunk) {
  // The list comes in three chunks and a text follows. The first two calls end inside the list
  // (DTS_READ_LIST), the third completes it with the text still missing (DTS_INCOMPLETE), and the
  // fourth finishes the vector (DTS_WAIT).
  WireSession s;
  s.wire.feed(cat({head("2", "1", "0", "0:6,1:1,"), value(105, cat({B("L"), text0(""), B("T"), B("N")})),
                   cat({hdr(112, 1, 6), B("P"), text0("a"), text0("b"), B("N")}),
                   cat({hdr(112, 0, 2), B("T"), B("E")}), value(100, text0("s"))}));
  std::vector<int> results;
  std::vector<int> states;
  Received r;
  // The bound keeps a receive that never completes from looping without end. The list of results
  // then shows how far it came.
  for (int i = 0; i < 10; ++i) {
    r = Received(s.acx, ACX_BREAK);
    results.push_back(r.result);
    states.push_back(s.acx->dts_state);
    if (r.result != -2) break;
  }
  EXPECT_EQ(results, (std::vector<int>{-2, -2, -2, -1}));
  EXPECT_EQ(states, (std::vector<int>{DTS_READ_LIST, DTS_READ_LIST, DTS_INCOMPLETE, DTS_WAIT}));
  ASSERT_EQ(r.result, -1);
  plist *l = r.list(0);
  EXPECT_EQ(chain(l->elems->props), (Props{{"a", "b"}}));  // the chunk went on the current element
  EXPECT_EQ(l->elems->next->props, nullptr);
  EXPECT_EQ(r.text(1), "s");
}

TEST(AcxRcv, ResumableBinaryIntoTheCallersBuffer) {
  WireSession s;
  Bytes data(70000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 13);
  s.wire.feed_split(cat({head("1", "1", "0", "0:-70000,"), value(116, Bytes(data.begin(), data.begin() + 65535)),
                         value(117, Bytes(data.begin() + 65535, data.end()))}),
                    {1 << 20});
  char buf[30000];
  // From here the binary bytes go to this buffer in pieces, so the caller must take them out after
  // each call, before the next one overwrites them.
  acx_set_binary_buf(s.acx, buf, sizeof buf);
  Bytes got;
  std::vector<int> delivered;
  Received r;
  for (int i = 0; i < 20; ++i) {
    r = Received(s.acx, ACX_BREAK);
    delivered.push_back(s.acx->bin_delivered);
    // Done before the result is looked at, because the final call, the one answering -1, also
    // delivers bytes.
    got.insert(got.end(), buf, buf + s.acx->bin_delivered);
    if (r.result != -2) break;
  }
  s.wire.stop_feeder();
  // A delivery does not cross a packet boundary. The first packet of 65535 gives 30000, 30000 and
  // 5535, and the second gives the remaining 4465.
  EXPECT_EQ(delivered, (std::vector<int>{30000, 30000, 5535, 4465}));
  ASSERT_EQ(r.result, -1);
  EXPECT_EQ(r.values[0], nullptr);  // the bytes went to the buffer
  EXPECT_EQ(got, data);
}

TEST(AcxRcv, OtherTransactionsHeadReadsNothingMore) {
  WireSession s;
  // The session is in transaction 5 and the head names 6. The refusal comes right after the head,
  // so the value packet of the other transaction stays in the stream.
  s.acx->transnum = 5;
  s.wire.feed(cat({head("1", "1", "6", "0:1,"), value(100, text0("x"))}));
  Received r(s.acx);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(acx_errno, ACX_BADTRANSNUM);
  EXPECT_EQ(r.argc, 0);
  EXPECT_EQ(r.values, nullptr);
  EXPECT_EQ(s.wire.sent().size(), 0u);
  // The value is still unread: read ahead, or still in the socket.
  int pending = 0;
  ioctl(s.wire.conn->sockfd, FIONREAD, &pending);
  // Header of 8 bytes plus "x" with its NUL. The sum is compared because how much was read ahead
  // is not fixed.
  EXPECT_EQ(pending + nlp_readahead_pending(s.wire.conn), 8 + 2);
}

TEST(AcxRcv, MissingSlotsBadObjectNotConnected) {
  int argc, last, *types;
  void **values;
  // The result slots are checked before the object: a missing types slot gives ACX_BADPARAM even
  // though the object is null as well.
  EXPECT_EQ(acx_rcv(nullptr, &argc, &values, nullptr, &last, 1), 0);
  EXPECT_EQ(acx_errno, ACX_BADPARAM);
  EXPECT_EQ(acx_rcv(nullptr, &argc, &values, &types, &last, 1), 0);
  EXPECT_EQ(acx_errno, ACX_BADID);
  WireSession s;
  s.acx->status = ACX_NOT_CONNECTED;
  EXPECT_EQ(acx_rcv(s.acx, &argc, &values, &types, &last, 1), 0);
  EXPECT_EQ(acx_errno, ACX_NOTCONNECTED);
}

TEST(AcxRcv, PeerClosing) {
  {
    // A peer that announces its end with NR_CLOSE gives ACX_PEERCLOSED. One that vanishes in the
    // middle of a vector, as in the second block, gives ACX_READ. Both leave 34 in nlp_errno.
    WireSession s;
    s.wire.feed(hdr(NR_CLOSE, 0, 0));
    Received r(s.acx);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(acx_errno, ACX_PEERCLOSED);
    EXPECT_EQ(nlp_errno, 34);
  }
  {
    WireSession s;
    s.wire.feed(cat({head("2", "1", "0", "0:1,1:1,"), value(100, text0("x"))}));
    s.wire.close_peer();
    Received r(s.acx);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(acx_errno, ACX_READ);
    EXPECT_EQ(nlp_errno, 34);
    EXPECT_EQ(s.acx->values, nullptr);  // the partial vector was released
  }
}

TEST(AcxRcv, ReplayModeReturnsAtOnce) {
  WireSession s;
  s.wire.conn->replay = 1;
  Received r(s.acx);
  EXPECT_EQ(r.result, -1);
  EXPECT_EQ(r.argc, -7);  // untouched
  s.wire.conn->replay = 0;
  // The receive answered -1 without filling the slots, so the destructor would pass address 1 to
  // dts_free. Clearing the result prevents that.
  r.result = 0;
}

// The numbers of a head and its type map are read as they always were: spaces and a
// sign before the digits are taken.
TEST(AcxRcv, TypeMapNumbersWithSpacesAndSigns) {
  WireSession s;
  s.acx->transnum = 3;
  // The map names index 1 before index 0. Entries are filed by their index, while the value
  // packets still come in index order: the text for value 0, then the integer for value 1.
  s.wire.feed(cat({head(" +2", "1", " 3", " +1: 5,0:+1,"), value(100, text0("a")), value(104, B({0, 0, 0, 9}))}));
  Received r(s.acx);
  ASSERT_EQ(r.result, -1);
  ASSERT_EQ(r.argc, 2);
  EXPECT_EQ(r.types[0], DTS_ASCIIZ);
  EXPECT_EQ(r.types[1], DTS_INT4);
  EXPECT_EQ(r.text(0), "a");
  EXPECT_EQ(r.int4(1), 9);
}

// Malformed vectors from the network: each fails with its error, the slots cleared and
// the partial vector released; the next vector then arrives whole.
TEST(AcxRcv, MalformedVectors) {
  // One byte over the limit when used as a name. As a property value the length itself is allowed,
  // and that row fails because no NUL follows before the chunk ends.
  std::string n1024(1024, 'n');
  struct Row {
    const char *what;
    Bytes bytes;
    int error;
  } rows[] = {
      {"short integer", cat({head("1", "1", "0", "0:5,"), value(104, B({0, 0, 1}))}), 15},
      {"short shared memory", cat({head("1", "1", "0", "0:9,"), value(119, zeros(11))}), 15},
      {"negative count", head("-1", "1", "0", ""), 15},
      {"count beyond the type map", head("99999999", "1", "0", "0:1,1:1,"), 15},
      {"count not a number", head("2x", "1", "0", "0:1,1:1,"), 15},
      {"type map incomplete", head("2", "1", "0", "0:1,"), 15},
      {"type map index out of range", head("2", "1", "0", "0:1,5:1,"), 15},
      {"type map index twice", head("2", "1", "0", "0:1,0:1,"), 15},
      {"type map malformed", head("2", "1", "0", "0:1;1:1,"), 15},
      {"type map without comma", head("1", "1", "0", "0:1"), 15},
      {"type map type beyond any integer", head("1", "1", "0", "0:99999999999999999999,"), 15},
      {"type map index beyond any integer", head("1", "1", "0", "99999999999999999999:1,"), 15},
      {"type map type without digits", head("1", "1", "0", "0:-,"), 15},
      {"head of another code", strpkt(100, 4, {"1", "1", "0", "0:1,"}), 15},
      {"binary announced larger than sent",
       cat({head("2", "1", "0", "0:-2000000000,1:1,"), value(116, zeros(10)), value(100, text0("a"))}), 15},
      {"binary chunk beyond its size", cat({head("1", "1", "0", "0:-5,"), value(116, zeros(10))}), 15},
      {"binary next chunk beyond its size",
       cat({head("1", "1", "0", "0:-70000,"), value(116, zeros(65535)), value(117, zeros(5000))}), 15},
      {"binary where the map says text", cat({head("1", "1", "0", "0:1,"), value(116, zeros(4))}), 15},
      {"list name without NUL", cat({head("1", "1", "0", "0:6,"), value(105, B("Lab"))}), 15},
      {"list value without NUL",
       cat({head("1", "1", "0", "0:6,"), value(105, cat({B("L"), text0(""), B("I"), text0("a"), B("bc")}))}), 15},
      {"list name of 1024 bytes", cat({head("1", "1", "0", "0:6,"), value(105, cat({B("L"), text0(n1024), B("E")}))}),
       15},
      {"property name of 1024 bytes",
       cat({head("1", "1", "0", "0:6,"),
            value(105, cat({B("L"), text0(""), B("T"), B("P"), text0(n1024), text0("v"), B("E")}))}),
       15},
      {"property value running past the chunk without NUL",
       cat({head("1", "1", "0", "0:3,"), value(102, cat({B("T"), B("P"), text0("n"), B(n1024), B("E")}))}), 15},
      {"empty property name",
       cat({head("1", "1", "0", "0:6,"),
            value(105, cat({B("L"), text0(""), B("T"), B("P"), text0(""), text0("v"), B("E")}))}),
       19},
      {"property before any element",
       cat({head("1", "1", "0", "0:6,"), value(105, cat({B("L"), text0(""), B("P"), text0("a"), text0("b"), B("E")}))}),
       15},
      {"list property after an element",
       cat({head("1", "1", "0", "0:6,"), value(105, cat({B("L"), text0(""), B("T"), B("I"), text0("a"), text0("b"), B("E")}))}),
       15},
      {"unknown tag", cat({head("1", "1", "0", "0:6,"), value(105, cat({B("L"), text0(""), B("X")}))}), 15},
      {"chunk without end byte", cat({head("1", "1", "0", "0:6,"), value(105, cat({B("L"), text0(""), B("T")}))}), 15},
      {"list not opened by L", cat({head("1", "1", "0", "0:6,"), value(105, B("TE"))}), 15},
      {"element not opened by T", cat({head("1", "1", "0", "0:3,"), value(102, B("PE"))}), 15},
      {"element chunk with a bad end byte", cat({head("1", "1", "0", "0:3,"), value(102, B("TX"))}), 15},
      {"next list chunk of another code",
       cat({head("1", "1", "0", "0:6,"), value(105, cat({B("L"), text0(""), B("N")})), value(102, B("TE"))}), 15},
      {"chunk continuation where a value starts", cat({head("1", "1", "0", "0:6,"), hdr(112, 0, 2), B("TE")}), 15},
      {"text without NUL", cat({head("1", "1", "0", "0:1,"), value(100, B("abc"))}), 15},
      {"empty text packet", cat({head("1", "1", "0", "0:1,"), hdr(100, 4, 0)}), 15},
      {"XML that does not parse", cat({head("1", "1", "0", "0:10,"), value(120, text0("<a><b></a>"))}), 11},
  };
  for (const auto &row : rows) {
    WireSession s;
    // The bad vector and a good one are fed together. The good one can arrive only if the failed
    // receive leaves the stream at the next head and the session ready to start afresh.
    s.wire.feed_split(cat({row.bytes, head("1", "1", "0", "0:1,"), value(100, text0("next"))}), {1 << 20});
    Received bad(s.acx);
    EXPECT_EQ(bad.result, 0) << row.what;
    EXPECT_EQ(acx_errno, row.error) << row.what;
    EXPECT_EQ(bad.argc, 0) << row.what;
    EXPECT_EQ(bad.values, nullptr) << row.what;
    EXPECT_EQ(bad.types, nullptr) << row.what;
    EXPECT_EQ(s.acx->values, nullptr) << row.what;
    Received good(s.acx);
    EXPECT_EQ(good.result, -1) << row.what;
    if (good.result == -1) {
      EXPECT_EQ(good.text(0), "next") << row.what;
    }
    s.wire.stop_feeder();
  }
}

TEST(DtsState, Names) {
  EXPECT_STREQ(dts_state_str(1), "DTS_INCOMPLETE");
  EXPECT_STREQ(dts_state_str(2), "DTS_READ_BINARY");
  EXPECT_STREQ(dts_state_str(3), "DTS_READ_ELEM");
  EXPECT_STREQ(dts_state_str(4), "DTS_READ_LIST");
  EXPECT_STREQ(dts_state_str(5), "DTS_WAIT");
  EXPECT_STREQ(dts_state_str(0), "??");
}

}  // namespace

// A received list belongs to the caller like one built by hand: values replaced and
// freed through their slots, properties and elements removed one by one, a value
// taken out survives the list, in any order (AddressSanitizer and LeakSanitizer
// watch every block).
TEST(AcxRcv, ReceivedListIsReleasedPieceByPiece) {
  SessionPair p;
  std::vector<Props> elems;
  for (int i = 0; i < 2000; ++i)
    elems.push_back({{"a", "x" + std::to_string(i)}, {"b", "y" + std::to_string(i)}, {"c", ""}});
  plist *l = make_list("L", {{"lp", "lv"}}, elems);
  void *values[] = {l};
  int types[] = {DTS_LIST};
  SenderProcess sender(p, [&] { return acx_snd(p.a, 1, values, types, 1, 1); });
  int argc = 0, last = 0, *rtypes = nullptr;
  void **rvalues = nullptr;
  // Called directly and not through Received, since this test takes the list out of the vector and
  // releases the rest itself.
  int r = acx_rcv(p.b, &argc, &rvalues, &rtypes, &last, 1);
  EXPECT_TRUE(sender.done());
  freelist(l);
  ASSERT_EQ(r, -1);
  auto *got = static_cast<plist *>(rvalues[0]);
  // Emptying the slot takes the list away from the vector, so that dts_free below does not release
  // it.
  rvalues[0] = nullptr;
  dts_free(argc, rvalues, rtypes, 1);  // the vector goes; the list stays the caller's
  ASSERT_EQ(xnbrnodes(got), 2000);
  EXPECT_EQ(p.b->rcv_arena, nullptr);

  plist_elem *e0 = got->elems;
  char **slot = xgetprop(e0, "a");
  ASSERT_NE(slot, nullptr);
  std::uint16_t tag;
  // The block's tag lies in the header, XMEM_HDR bytes before the data. It is copied with memcpy
  // because the address is only known as a char pointer.
  std::memcpy(&tag, *slot - XMEM_HDR, sizeof tag);
  EXPECT_EQ(tag, XMEM_CARVED);  // the receive did carve its values
  // The value is freed through its slot and a block from the ordinary pool put in its place. From
  // then on the chain mixes carved and separate blocks, and freelist must cope with both.
  EXPECT_EQ(xmfree(*slot), -1);
  *slot = pool_text("replaced");
  EXPECT_EQ(xmodprop(e0->next, "b", "modified"), -1);
  EXPECT_EQ(xremprop(e0->next->next, "c"), -1);
  char **kept_slot = xgetprop(e0->next->next->next, "a");
  // The value "x3" now belongs to the test, and the null left in its slot keeps the list from
  // freeing it. Its element has an odd index, so that element is removed in the loop below while
  // the text is still held.
  char *kept = *kept_slot;
  *kept_slot = nullptr;
  // A received chain holds the pairs in the reverse of the sent order.
  EXPECT_EQ(chain(e0->props), (Props{{"c", ""}, {"b", "y0"}, {"a", "replaced"}}));
  EXPECT_EQ(chain(e0->next->props), (Props{{"c", ""}, {"b", "modified"}, {"a", "x1"}}));
  EXPECT_EQ(chain(e0->next->next->props), (Props{{"b", "y2"}, {"a", "x2"}}));
  // Every other element goes on its own, from the end.
  plist_elem *cursor = xlastelm(got);
  for (int i = 1999; i >= 0; --i) {
    // Read before the removal, because xremelem frees the element and may move the cursor it is
    // given.
    plist_elem *prev = cursor->prev;
    if (i % 2 == 1) {
      EXPECT_EQ(xremelem(&cursor, got), -1);
    }
    cursor = prev;
  }
  // The 1000 elements with odd indexes are gone and the even ones stay, so each removal had to
  // mend the links between two survivors.
  EXPECT_EQ(xnbrnodes(got), 1000);
  EXPECT_EQ(chain(got->props), (Props{{"lp", "lv"}}));
  EXPECT_EQ(freelist(got), -1);
  EXPECT_STREQ(kept, "x3");
  EXPECT_EQ(xmfree(kept), -1);
}

// Received texts are carved from the receive's arena, and each is still a block of
// its own: some taken out of the vector outlive it and are freed later, one by one.
TEST(AcxRcv, ReceivedTextsOutliveTheirVector) {
  SessionPair p;
  std::vector<std::string> texts;
  std::vector<void *> values;
  std::vector<int> types;
  for (int i = 0; i < 3000; ++i) {
    texts.push_back("text " + std::to_string(i));
    types.push_back(DTS_ASCIIZ);
  }
  // The pointers are taken only after texts is complete, since adding strings could still move the
  // earlier ones.
  for (std::string &t : texts) values.push_back(t.data());
  SenderProcess sender(p, [&] { return acx_snd(p.a, 3000, values.data(), types.data(), 1, 1); });
  int argc = 0, last = 0, *rtypes = nullptr;
  void **rvalues = nullptr;
  ASSERT_EQ(acx_rcv(p.b, &argc, &rvalues, &rtypes, &last, 1), -1);
  EXPECT_TRUE(sender.done());
  ASSERT_EQ(argc, 3000);
  std::vector<char *> kept;
  // Taken from the end, the start and the middle, so that the texts kept are not neighbours in the
  // arena. The emptied slots keep dts_free from releasing them with the other 2996.
  for (int i : {2999, 0, 1500, 7}) {
    kept.push_back(static_cast<char *>(rvalues[i]));
    rvalues[i] = nullptr;
  }
  std::uint16_t tag;
  std::memcpy(&tag, kept[0] - XMEM_HDR, sizeof tag);
  EXPECT_EQ(tag, XMEM_CARVED);
  dts_free(argc, rvalues, rtypes, 1);
  EXPECT_STREQ(kept[0], "text 2999");
  EXPECT_STREQ(kept[1], "text 0");
  EXPECT_STREQ(kept[2], "text 1500");
  EXPECT_STREQ(kept[3], "text 7");
  // Freeing works after the vector is gone, so the memory a carved text lies in must last until
  // its last text is released.
  for (char *k : kept) EXPECT_EQ(xmfree(k), -1);
}
