// Test data of the service's tests: a NetInfo stand-in database with values holding
// "<", "&" and quotes, a property without values and nested directories.
#pragma once

constexpr const char *SAMPLE_DB =
    "okunetinfo 1 5\n"
    "D 0 0 1 2\nP =master 1\nV =localhost/local\nP =trusted_networks 0\n"
    "D 1 0 1 1\nP =name 1\nV =users\n"
    "D 2 1 1 3\nP =name 1\nV =root\nP =shell 1\nV =<&\"'>\nP =groups 2\nV =wheel\nV =a%20b\n"
    "D 3 1 1 0\n"
    "D 4 0 1 1\nP =name 1\nV =machines\n";
