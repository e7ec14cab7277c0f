// Hash tables: a chained table over records that belong to the caller, keyed by
// zero-ended texts or fixed-length byte strings found in the record (its first
// word, or through a key-extraction function). The table's memory comes from
// mymalloc; records are never allocated or freed by it.
#pragma once

// Answers the address of a record's key.
using hkeyfn = void *(*)(void *record);

// A cell: a record (null in an empty chain head) and the next cell of its chain.
// An extension block's first cell is its link: `rec` holds its number of cells
// and `next` the table's next extension block.
struct hcell {
  void *rec;
  hcell *next;
};

// One block: this header, then `ncell` cells, the first `nchain` being the
// chain heads and the rest starting out as the free-cell list.
struct htab {
  int nchain;         // number of chains
  hcell *freecell;    // head of the free-cell list
  int keylen;         // -1 for texts, else a fixed number of bytes (0..500)
  hkeyfn keyfn;       // null: the record's first word is the key's address
  int removable;      // 1 for hini tables, 0 for hini2 tables
  hcell *ext;         // first extension block
  int walk_chain;     // chain being walked
  hcell *walk_next;   // next cell of the walk in that chain
  int ncell;          // cells in this block
  hcell *cells() { return reinterpret_cast<hcell *>(this + 1); }
};

// Process-wide check switch: when set, every operation first runs hbad.
extern int chk;

// New table of `size` cells (at least 2) and size / 2 + 1 chains (1 for 2 cells),
// with removals allowed; null for a negative size, a key length other than -1
// above 500 or below -1, or no memory.
htab *hini(int size, int keylen, hkeyfn keyfn);
// hini, then removals are refused; such a table may borrow empty chain heads.
htab *hini2(int size, int keylen, hkeyfn keyfn);
// Inserts a record: 0 done; 1 null table or record; 2 damaged table (check on);
// 3 an equal key is present (nothing inserted); 4 no room (could not extend).
int hins(htab *t, void *rec);
// The record of the key, or null (also for a null table or key, or a damaged table).
void *hlec(htab *t, const void *key);
// Removes the entry of the key (the record is not touched): 0 done; 1 null table
// or key; 2 damaged table; 5 the table allows no removals; 6 absent.
int hsup(htab *t, const void *key);
// Adds an extension block of max(k, 2) cells: 0 done; 5 for a null table, a
// negative k, a damaged table or no memory.
int hext(htab *t, int k);
// Frees the extension blocks and the table (the records stay): 0, or 5 for a null
// or damaged table.
int hfin(htab *t);
// Starts a walk and answers its first record; hnext answers the next one, null at
// the end. Records come chain by chain.
void *hfirst(htab *t);
void *hnext(htab *t);
// hins; when it answers 4, extends the table by 19 cells and tries once more.
void hins2(htab *t, void *rec);
// hins with its failures reported through xspace under "HINSX"; `what` names the
// table's use. Answers hins's code (after one extension when the table was full).
int hinsx(htab *t, void *rec, const char *what);
// The chain index of a key of `len` bytes (hashing stops at a zero byte).
int hcod(htab *t, const void *key, int len);
// Sets the check switch.
void hchk(int flag);
// Consistency check: 0 sound, 2 damaged (written to the standard error stream).
int hbad(htab *t, const char *what);
// Frees an extension block and every block linked after it.
void mymyfree(void *block);
