// The stand-in backup server's row table: every transaction the command-line client
// sends, with the services that declare it, its version, the request shapes it
// accepts and the handler that gives it its behaviour.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "standins/backup_server/reply.h"

struct pacx;
struct plist;

// Services of the backup server, as bits of a row's service mask.
enum : unsigned {
  SVC_OKUTRANS = 1,
  SVC_OKUBKP = 2,
  SVC_OKURST = 4,
  SVC_OKUNAV = 8,
  SVC_O3NAV = 16,
  SVC_OKUDUP = 32,
};

struct Row;

// One received request as a handler sees it; the values stay the layer's.
struct Request {
  pacx *acx;
  const char *service;
  const Row *row;
  int argc;
  void **values;
  int *types;
  // The value at i as a text, a number or a list (null / 0 when absent or of another type).
  const char *text(int i) const;
  std::int32_t number(int i) const;
  plist *list(int i) const;
  // A job's or an object's id at i: the text, or a DTS_INT4 number in hexadecimal.
  std::string id_text(int i) const;
};

// Runs under the state lock and answers the vectors to send.
using RowHandler = Reply (*)(const Request &);

// A request shape: one letter per value, T a text, I a DTS_INT4, L a DTS_LIST; ""
// for a request without values.
struct Row {
  const char *name;
  unsigned services;
  int version;
  std::array<const char *, 4> shapes;  // unused ones null
  RowHandler handler;                  // null: a scripted answer, else status 0
};

// The bit of a service name, 0 for a name the backup server does not have.
unsigned service_bit(std::string_view service);
// The row of a transaction name and version (a name served in two versions has a
// row for each; another version gets the name's first row, which refuses it); 0
// for any version. Null for an unknown name.
const Row *find_row(std::string_view name, int version = 0);
// Every row, for declaring them.
const Row *rows_begin();
const Row *rows_end();
// Why a request does not fit its row ("" when it fits): the version, the number of
// values or the type of one value.
std::string_view shape_mismatch(const Row &row, int version, int argc, const int *types, char *buffer, int size);
