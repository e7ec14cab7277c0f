/*
 * Exercises a chained hash table that stores pointers to the callers' records and grows by adding
 * blocks of cells. hini makes a table that allows removal and hini2 one that does not; hins, hlec
 * and hsup insert, find and remove by key, hfirst and hnext walk the records, and hfin releases
 * the table. The tests look into cells, free list and extension blocks, and tell failures apart by
 * number, such as 3 for a duplicate and 6 for a key not found. Some fill the allocator's table or
 * damage a chain to reach the error paths.
 */
#include "runtime/hashtab.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "runtime/memory.h"
#include "testsupport/test_hooks.h"

namespace {

// A record whose first word is the address of its key.
struct Rec {
  // Must stay the first member: a table made without a key function reads the key's address from
  // the start of the record.
  const char *key;
  int value;
};

int free_cells(const htab *t) {
  int n = 0;
  // The limit keeps a free list that loops from hanging the test.
  for (const hcell *c = t->freecell; c && n < 100000; c = c->next) n++;
  return n;
}

// Lower-case digits without a prefix, the form in which addresses appear in the damage messages
// below.
std::string hex(const void *p) {
  char b[32];
  std::snprintf(b, sizeof b, "%lx", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p)));
  return b;
}

// Takes every free entry of the lower allocator's live-block table (with mchk on),
// so that mymalloc fails; the entries name one framed zero-length dummy block.
char *dummy_block() {
  // The frame is static, so each call gives the same address and unfill_memtab can recognise the
  // entries. That address lies between the four bytes in front and the four behind, which leaves a
  // block of length zero.
  static char frame[8] = {'A', 'Z', 'E', 'R', 'T', 'R', 'E', 'Z'};
  return frame + 4;
}
// Only empty entries are taken, so the blocks that are really in use stay registered and can still
// be freed.
void fill_memtab() {
  for (int i = 0; i < XMEM_TABSIZE; i++)
    if (!memtab[i].addr) memtab[i] = {dummy_block(), 0};
}
void unfill_memtab() {
  for (int i = 0; i < XMEM_TABSIZE; i++)
    if (memtab[i].addr == dummy_block()) memtab[i] = {nullptr, 0};
}

// Keeps the reports that carry a key and passes over the others, so that a test which makes
// allocation fail can compare the table's messages alone.
std::vector<std::string> xspace_texts() {
  std::vector<std::string> out;
  for (auto &r : testhooks::reports())
    if (!r.key.empty()) out.push_back(r.text);
  return out;
}

}  // namespace

TEST(Hini, SizesAndLimits) {
  // From 3 cells up, the chains are half the size plus one: 10 gives 6 and leaves 4 cells free.
  // Sizes 0 to 2 all give two cells, one as chain head and one free.
  struct Case {
    int size, cells, chains, free;
  } cases[] = {{10, 10, 6, 4}, {11, 11, 6, 5}, {0, 2, 1, 1}, {1, 2, 1, 1}, {2, 2, 1, 1}, {3, 3, 2, 1}, {201, 201, 101, 100}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    htab *t = hini(c.size, -1, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->ncell, c.cells);
    EXPECT_EQ(t->nchain, c.chains);
    EXPECT_EQ(free_cells(t), c.free);
    EXPECT_EQ(t->removable, 1);
    EXPECT_EQ(t->ext, nullptr);
    EXPECT_EQ(hfin(t), 0);
  }
  // A key length of -1 means text keys and 500 is the longest fixed length accepted, so 501 and -2
  // fail, as does a negative size.
  EXPECT_EQ(hini(10, 501, nullptr), nullptr);
  EXPECT_EQ(hini(10, -2, nullptr), nullptr);
  EXPECT_EQ(hini(-1, -1, nullptr), nullptr);
  htab *fixed = hini(10, 500, nullptr);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(hfin(fixed), 0);
  htab *t2 = hini2(10, -1, nullptr);
  ASSERT_NE(t2, nullptr);
  EXPECT_EQ(t2->removable, 0);
  EXPECT_EQ(hfin(t2), 0);
  EXPECT_EQ(hfin(nullptr), 5);
}

TEST(Hcod, HashesBytesAsSignedAndAnswersTheChain) {
  // The hash is multiplied by 8 before each signed byte is added, then reduced by the number of
  // chains. 1001 chains leave small hashes visible as they are.
  htab *six = hini(10, -1, nullptr);     // 6 chains
  htab *wide = hini(2000, -1, nullptr);  // 1001 chains: the raw hash shows
  EXPECT_EQ(hcod(wide, "ab", 3), 874);   // 97 * 8 + 98
  EXPECT_EQ(hcod(six, "ab", 3), 4);      // 874 % 6
  EXPECT_EQ(hcod(wide, "a\xff", 3), 775);  // 97 * 8 - 1
  // The byte counts as -1 and the reduction is unsigned; a signed one would give -1, which is no
  // chain number.
  EXPECT_EQ(hcod(wide, "\xff", 2), 619);   // 0xFFFFFFFF % 1001
  EXPECT_EQ(hcod(wide, "ab", 1), 97);      // only the length given
  EXPECT_EQ(hcod(wide, "ab", 0), 0);
  EXPECT_EQ(hcod(wide, "a\0b", 3), 97);    // stops at a zero byte
  hfin(six);
  hfin(wide);
}

TEST(Hins, TextKeysInsertFindAndRefuseDuplicates) {
  htab *t = hini(10, -1, nullptr);
  Rec a{"abc", 1}, b{"abcd", 2}, dup{"abc", 3};
  EXPECT_EQ(hins(t, &a), 0);
  EXPECT_EQ(hins(t, &b), 0);
  // Another record with an equal key is refused, and the lookup below must still give the first
  // one.
  EXPECT_EQ(hins(t, &dup), 3);
  EXPECT_EQ(hlec(t, "abc"), &a);
  EXPECT_EQ(hlec(t, "abcd"), &b);
  EXPECT_EQ(hlec(t, "ab"), nullptr);
  EXPECT_EQ(hlec(t, "abcde"), nullptr);
  EXPECT_EQ(hins(nullptr, &a), 1);
  EXPECT_EQ(hins(t, nullptr), 1);
  EXPECT_EQ(hlec(nullptr, "abc"), nullptr);
  EXPECT_EQ(hlec(t, nullptr), nullptr);
  EXPECT_EQ(hfin(t), 0);
}

// Hashing stops at the zero in the second byte, so all three keys hash as 97 and fall into chain 1
// of 6. Telling them apart needs a comparison of all four bytes, and k3, which was never inserted,
// must not be found.
TEST(Hins, FixedLengthKeysSharingAChainStayApart) {
  struct Fixed {
    const unsigned char *key;
  };
  static const unsigned char k1[4] = {0x61, 0x00, 0x01, 0x02};
  static const unsigned char k2[4] = {0x61, 0x00, 0x03, 0x04};
  static const unsigned char k3[4] = {0x61, 0x00, 0x05, 0x06};
  htab *t = hini(10, 4, nullptr);
  EXPECT_EQ(hcod(t, k1, 4), hcod(t, k2, 4));
  EXPECT_EQ(hcod(t, k1, 4), 97 % 6);
  Fixed r1{k1}, r2{k2};
  EXPECT_EQ(hins(t, &r1), 0);
  EXPECT_EQ(hins(t, &r2), 0);
  EXPECT_EQ(hlec(t, k1), &r1);
  EXPECT_EQ(hlec(t, k2), &r2);
  EXPECT_EQ(hlec(t, k3), nullptr);
  Fixed again{k2};
  EXPECT_EQ(hins(t, &again), 3);
  EXPECT_EQ(hfin(t), 0);
}

// Here the key lies inside the record and the record starts with a number, so the table needs the
// function to find it. Lookup and removal take the key itself, not a record.
TEST(Hins, KeyExtractionFunction) {
  struct Named {
    int id;
    char name[12];
  };
  hkeyfn name_of = [](void *r) -> void * { return static_cast<Named *>(r)->name; };
  htab *t = hini(5, -1, name_of);
  Named x{1, "x"}, y{2, "yy"};
  EXPECT_EQ(hins(t, &x), 0);
  EXPECT_EQ(hins(t, &y), 0);
  EXPECT_EQ(hlec(t, "yy"), &y);
  EXPECT_EQ(hsup(t, "x"), 0);
  EXPECT_EQ(hlec(t, "x"), nullptr);
  EXPECT_EQ(hfin(t), 0);
}

// The two cells hold the chain head and one follower, so the third record needs an extension
// block.
TEST(Hins, SmallestTableExtendsAtTheThirdRecord) {
  htab *t = hini(0, -1, nullptr);
  Rec r[3] = {{"a", 0}, {"b", 1}, {"c", 2}};
  EXPECT_EQ(hins(t, &r[0]), 0);
  EXPECT_EQ(hins(t, &r[1]), 0);
  EXPECT_EQ(t->ext, nullptr);
  EXPECT_EQ(hins(t, &r[2]), 0);
  ASSERT_NE(t->ext, nullptr);
  // The first cell of a block holds no record; its rec field carries the number of cells in the
  // block.
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(t->ext->rec), 2);  // max(1 / 2, 2) cells
  for (Rec &x : r) EXPECT_EQ(hlec(t, x.key), &x);
  EXPECT_EQ(hfin(t), 0);
}

TEST(Hins, ManyRecordsUnderTheCheckingAllocator) {
  ASSERT_EQ(mchk(1), -1);
  htab *t = hini(10, -1, nullptr);
  std::vector<std::string> keys;
  for (int i = 0; i < 500; i++) keys.push_back("key" + std::to_string(i));
  // The records point into the strings, so keys must not change from here on. recs is also
  // complete before the first insertion, because the table keeps the addresses of its elements.
  std::vector<Rec> recs;
  for (auto &k : keys) recs.push_back({k.c_str(), 0});
  for (auto &r : recs) ASSERT_EQ(hins(t, &r), 0);
  for (auto &r : recs) ASSERT_EQ(hlec(t, r.key), &r);
  // Removes the records with an even index; the loop after it expects exactly the odd ones to
  // remain.
  for (size_t i = 0; i < recs.size(); i += 2) ASSERT_EQ(hsup(t, recs[i].key), 0);
  for (size_t i = 0; i < recs.size(); i++) ASSERT_EQ(hlec(t, recs[i].key), i % 2 ? &recs[i] : nullptr);
  EXPECT_EQ(vmtab(), nullptr);
  EXPECT_EQ(hfin(t), 0);
  EXPECT_TRUE(testhooks::reports().empty());
}

TEST(Hsup, RemovalCases) {
  htab *t = hini(2, -1, nullptr);  // one chain: every record shares it
  Rec a{"a", 0}, b{"b", 1}, c{"c", 2}, d{"d", 3};
  for (Rec *r : {&a, &b, &c, &d}) ASSERT_EQ(hins(t, r), 0);
  int free_before = free_cells(t);
  EXPECT_EQ(hsup(t, "a"), 0);  // the head, with successors
  // One cell joins the free list although a was the chain's first record, and the records behind
  // it must still be reached.
  EXPECT_EQ(free_cells(t), free_before + 1);
  EXPECT_EQ(hlec(t, "a"), nullptr);
  EXPECT_EQ(hlec(t, "b"), &b);
  EXPECT_EQ(hlec(t, "c"), &c);
  EXPECT_EQ(hsup(t, "c"), 0);  // further down
  EXPECT_EQ(hlec(t, "d"), &d);
  EXPECT_EQ(hsup(t, "c"), 6);
  EXPECT_EQ(hsup(t, "zz"), 6);
  EXPECT_EQ(hsup(t, "d"), 0);
  EXPECT_EQ(hsup(t, "b"), 0);  // the head alone: the chain is empty
  // A null rec marks the head cell of an empty chain, and the insertion below must be able to use
  // it again.
  EXPECT_EQ(t->cells()[0].rec, nullptr);
  EXPECT_EQ(hsup(t, "b"), 6);
  EXPECT_EQ(hins(t, &a), 0);
  EXPECT_EQ(hlec(t, "a"), &a);
  EXPECT_EQ(hsup(nullptr, "a"), 1);
  EXPECT_EQ(hsup(t, nullptr), 1);
  EXPECT_EQ(hfin(t), 0);

  htab *t2 = hini2(10, -1, nullptr);
  EXPECT_EQ(hins(t2, &a), 0);
  // The key is there, but a table made by hini2 refuses removal with 5, and the record stays.
  EXPECT_EQ(hsup(t2, "a"), 5);
  EXPECT_EQ(hlec(t2, "a"), &a);
  EXPECT_EQ(hfin(t2), 0);
}

TEST(Walk, ReturnsEveryRecordOnce) {
  htab *t = hini(10, -1, nullptr);
  std::vector<std::string> keys;
  for (int i = 0; i < 40; i++) keys.push_back(std::to_string(i * 7));
  std::vector<Rec> recs;
  for (auto &k : keys) recs.push_back({k.c_str(), 0});
  for (auto &r : recs) ASSERT_EQ(hins(t, &r), 0);
  // Counts visits by record address: 40 steps over 40 different records rule out both omissions
  // and repeats. The bound of 1000 ends a walk that would not stop.
  std::map<void *, int> seen;
  int steps = 0;
  for (void *r = hfirst(t); r && steps < 1000; r = hnext(t), steps++) seen[r]++;
  EXPECT_EQ(steps, 40);
  EXPECT_EQ(seen.size(), 40u);
  for (auto &[r, n] : seen) EXPECT_EQ(n, 1);
  EXPECT_EQ(hnext(t), nullptr);
  EXPECT_EQ(hfin(t), 0);

  htab *empty = hini(10, -1, nullptr);
  EXPECT_EQ(hfirst(empty), nullptr);
  EXPECT_EQ(hnext(empty), nullptr);
  EXPECT_EQ(hfirst(nullptr), nullptr);
  EXPECT_EQ(hfin(empty), 0);
}

// Removing the current record changes the very chain being walked, and hnext must still go on to
// the next one. The records live on the stack, so r stays readable after its removal.
TEST(Walk, SurvivesRemovalOfTheRecordJustReturned) {
  htab *t = hini(2, -1, nullptr);  // one chain: a, b, c in order
  Rec a{"a", 0}, b{"b", 1}, c{"c", 2};
  for (Rec *r : {&a, &b, &c}) ASSERT_EQ(hins(t, r), 0);
  std::vector<void *> got;
  void *r = hfirst(t);
  while (r && got.size() < 10) {
    got.push_back(r);
    EXPECT_EQ(hsup(t, *static_cast<const char **>(r)), 0);
    r = hnext(t);
  }
  EXPECT_EQ(got, (std::vector<void *>{&a, &b, &c}));
  EXPECT_EQ(hfirst(t), nullptr);
  EXPECT_EQ(hfin(t), 0);
}

TEST(Hini2, BorrowsEmptyChainHeadsBeforeExtending) {
  htab *t = hini2(4, -1, nullptr);  // 3 chains, 1 free cell
  // "0", "3", "6", "9", "<" all hash to chain 0 (48, 51, 54, 57, 60 modulo 3).
  Rec r0{"0", 0}, r3{"3", 0}, r6{"6", 0}, r9{"9", 0}, rlt{"<", 0}, r1{"1", 0};
  // r0 takes the head of chain 0 and r3 the one free cell. r6 and r9 then go into the unused heads
  // of chains 1 and 2, so no block is needed until the fifth record.
  for (Rec *r : {&r0, &r3, &r6, &r9}) ASSERT_EQ(hins(t, r), 0);
  EXPECT_EQ(t->ext, nullptr);  // two heads were borrowed
  EXPECT_EQ(t->cells()[1].rec, &r6);
  EXPECT_EQ(t->cells()[2].rec, &r9);
  EXPECT_EQ(hins(t, &rlt), 0);
  EXPECT_NE(t->ext, nullptr);
  // "1" hashes to 49, chain 1, whose head cell is occupied by r6 of chain 0. Both chains must
  // still find their own records.
  EXPECT_EQ(hins(t, &r1), 0);  // chain 1 now starts at the borrowed cell
  for (Rec *r : {&r0, &r3, &r6, &r9, &rlt, &r1}) EXPECT_EQ(hlec(t, r->key), r);
  EXPECT_EQ(hins(t, &r6), 3);
  EXPECT_EQ(hfin(t), 0);
}

TEST(Hinsx, ReportsThroughXspace) {
  htab *t = hini(10, -1, nullptr);
  Rec a{"abc", 0}, dup{"abc", 1};
  EXPECT_EQ(hinsx(t, &a, "Fonction"), 0);
  EXPECT_TRUE(testhooks::reports().empty());
  // The result is that of hins; hinsx adds a report with the caller's name and the key. A
  // duplicate has its own wording, while other failures show the number.
  EXPECT_EQ(hinsx(t, &dup, "Fonction"), 3);
  EXPECT_EQ(hinsx(nullptr, &a, "Fonction"), 1);
  ASSERT_EQ(testhooks::reports().size(), 2u);
  EXPECT_EQ(testhooks::reports()[0].text, "Error, Fonction: `abc' twice!");
  EXPECT_EQ(testhooks::reports()[0].key, "HINSX");
  EXPECT_EQ(testhooks::reports()[1].text, "Internal error hinsx Fonction `abc': 1");
  EXPECT_EQ(testhooks::reports()[1].key, "HINSX");
  EXPECT_EQ(hfin(t), 0);
}

TEST(Hinsx, FullTableThatCannotGrow) {
  ASSERT_EQ(mchk(1), -1);
  htab *t = hini(2, -1, nullptr);
  Rec a{"a", 0}, b{"b", 0}, c{"c", 0};
  ASSERT_EQ(hins(t, &a), 0);
  ASSERT_EQ(hins(t, &b), 0);
  // Both cells are taken by now, so the next insertion needs a new block and cannot get one.
  fill_memtab();
  EXPECT_EQ(hins(t, &c), 4);
  EXPECT_EQ(hext(t, 3), 5);
  // Gives no result and makes no report; whether the record went in can only be seen by looking it
  // up.
  hins2(t, &c);
  EXPECT_TRUE(xspace_texts().empty());
  EXPECT_EQ(hinsx(t, &c, "Symbol"), 4);
  EXPECT_EQ(xspace_texts(), std::vector<std::string>{"Error symbol table, Symbol `c'"});
  EXPECT_EQ(hlec(t, "c"), nullptr);
  EXPECT_EQ(hlec(t, "a"), &a);
  EXPECT_EQ(hini(10, -1, nullptr), nullptr);
  // The dummy entries must go before the table can grow again, and before vmtab is asked at the
  // end.
  unfill_memtab();
  hins2(t, &c);  // room again
  EXPECT_EQ(hlec(t, "c"), &c);
  EXPECT_EQ(hfin(t), 0);
  EXPECT_EQ(vmtab(), nullptr);
}

TEST(Hext, ArgumentsAndFreeCells) {
  htab *t = hini(10, -1, nullptr);
  EXPECT_EQ(hext(nullptr, 4), 5);
  EXPECT_EQ(hext(t, -1), 5);
  // Four cells were free. A size of 0 is raised to two cells, one of which links the block, so 5
  // are free; a block of 7 adds 6 more and makes 11.
  EXPECT_EQ(hext(t, 0), 0);  // two cells: one link, one free
  EXPECT_EQ(free_cells(t), 5);
  EXPECT_EQ(hext(t, 7), 0);
  EXPECT_EQ(free_cells(t), 11);
  // Blocks are appended in order.
  ASSERT_NE(t->ext, nullptr);
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(t->ext->rec), 2);
  ASSERT_NE(t->ext->next, nullptr);
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(t->ext->next->rec), 7);
  EXPECT_EQ(hfin(t), 0);
}

TEST(Hbad, DamagedTableIsFoundWhenTheCheckIsOn) {
  EXPECT_EQ(chk, 0);
  htab *t = hini(2, -1, nullptr);
  Rec a{"a", 0}, b{"b", 0}, c{"c", 0};
  ASSERT_EQ(hins(t, &a), 0);
  ASSERT_EQ(hins(t, &b), 0);
  // A cell that lies outside the table's own blocks, which is what the check has to notice when a
  // chain leads to it.
  static hcell stray;
  hcell *saved = t->cells()[0].next;
  t->cells()[0].next = &stray;
  hchk(1);
  EXPECT_EQ(chk, 1);
  const std::string msg = "hchk / htab (" + hex(t) + "H): ptr " + hex(&stray) + "H hors bornes";
  testing::internal::CaptureStderr();
  EXPECT_EQ(hins(t, &c), 2);
  EXPECT_EQ(hlec(t, "a"), nullptr);
  EXPECT_EQ(hsup(t, "a"), 2);
  EXPECT_EQ(hext(t, 2), 5);
  // The damaged table is refused and not released, so it can be repaired and used again below.
  EXPECT_EQ(hfin(t), 5);
  // Each of the five calls writes the message once, with no line break between them.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), msg + msg + msg + msg + msg);

  testing::internal::CaptureStderr();
  EXPECT_EQ(hbad(t, "prefs"), 2);
  EXPECT_EQ(hbad(nullptr, "prefs"), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "hchk / prefs (" + hex(t) + "H): ptr " + hex(&stray) + "H hors bornes" + "hchk / prefs : NILPTR");

  // A chain that loops back on itself is damaged too.
  t->cells()[0].next = saved;
  // The second cell now points to itself. Every address lies within the table, so the check must
  // notice the endless chain by other means than the bounds of a cell.
  saved->next = saved;
  testing::internal::CaptureStderr();
  EXPECT_EQ(hbad(t, "loop"), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("hors bornes"), std::string::npos);
  // This cell was the last of its chain, so null restores the state before the damage, and the
  // insertion below shows that the refused calls changed nothing.
  saved->next = nullptr;

  EXPECT_EQ(hbad(t, "prefs"), 0);
  EXPECT_EQ(hins(t, &c), 0);
  EXPECT_EQ(hfin(t), 0);
}
