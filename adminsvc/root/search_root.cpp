// Where the tree search for no-backup markers starts, fixed when the program is
// built: the root of the host in the product, a fixture tree in test builds.
#include "adminsvc/nobackup.h"

const char *const okuadmin_search_root = OKUADMIN_SEARCH_ROOT;
