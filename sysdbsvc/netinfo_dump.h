// The NetInfo dump and reload: the whole local NetInfo tree written as an XML
// document (root "okuml:netinfo", per directory its "netinfo_prop_name" elements and
// then its "netinfo_item" children), and a dump file read back to replace the tree.
#pragma once
#include <cstdio>
#include <functional>
#include <string>

#include "sysdbsvc/netinfo_db.h"

struct pacx;
class okuml_writer;

// Log module of the service.
constexpr int OKUPSYS_MODULE = 5100;

// Opens the local domain into *domain with abort mode and 30-second time-outs.
// NI_OK, or the failing status (logged).
ni_status netinfo_connect(void **domain);
// Dumps the local tree, as a whole dump document written as it is walked, into the
// file that open_output gives, and closes that file. The file is asked for only once
// NetInfo has answered, so that a dump that cannot start leaves an earlier file as it
// was. The connection and the path need only be present. False when NetInfo failed
// (logged), open_output gave no file, or a write or the close failed (*write_failed is
// set then, when given).
bool backup_netinfo(pacx *acx, const char *path, const std::function<FILE *()> &open_output,
                    bool *write_failed = nullptr);
// Writes one directory with everything below it into out, as the content of the
// element open there; false when NetInfo failed (logged) or a write into out did.
bool netinfo_do_dump(void *domain, ni_id *dir, okuml_writer &out);
// Writes the whole dump document of the domain's tree into f and closes f; false as
// for backup_netinfo.
bool netinfo_write_dump(void *domain, FILE *f, bool *write_failed = nullptr);
// Replaces the local tree with the one of the dump file: the root directory's
// properties replaced and its children destroyed, then every dumped directory made
// anew below it. The file is read twice and never held whole: the first reading
// checks it all before NetInfo is touched, the second loads it. Before the first
// change the current tree is dumped to a rescue file in <product dir>/tmpni, named in
// the log when the reload fails and removed when it succeeds.
bool restore_netinfo_files(const char *path);
// Destroys every child of dir with everything below it. NI_OK or the first failure.
ni_status remove_children(void *domain, ni_id *dir);
// Destroys dir (a child of parent) with everything below it.
ni_status remove_dir(void *domain, ni_id *dir, ni_id *parent);

// The rescue file of the last failed reload ("" when none was left).
const std::string &netinfo_rescue_path();
