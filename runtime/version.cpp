/*
 * Defines the version text; the included declaration gives the constant external linkage.
 */
#include "runtime/version.h"

const char *const oku_version = "Okumen 5.2.0";
