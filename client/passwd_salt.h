// The two characters of the salt with which every password value of the backup
// server is made: the command-line client and the console hash with them, and the
// stand-in backup server seeds its users with values made the same way.
#pragma once

constexpr char OKU_SALT_FIRST = 'o';
constexpr char OKU_SALT_SECOND = 'K';
