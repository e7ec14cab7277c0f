// Program start-up: the private environment that every setting look-up reads
// first, the product directory, the process-wide directory and path globals,
// and the common answer to a lone "--version", "--help" or "--info".
#pragma once

// The private environment: a null-terminated array of "NAME=value" texts. main()
// stores the array it received here before anything else.
extern char **myenviron;

// Globals filled once at start-up; every text is a pool block kept for the process.
extern char *dirvusk;     // product directory
extern char *myhome;      // user's home directory
extern char *nomapplic;   // application name (log files, journal, preferences)
extern char *argv0;       // program name, without its directories
extern char *dirapplic;   // application directory
extern char *pathapplic;  // search path of preference and resource files (":")
extern char *pathimage;   // search path of images (":")

// Value of a variable: the private environment first, then the process
// environment. Null when absent, when the name is null or before myenviron is set.
char *mygetenv(const char *name);

// Puts the text itself (not a copy: it must live on) into the private environment,
// replacing the entry of the same name or appending it. 1 done (also for a null
// text), 0 when the larger array cannot be allocated.
int myputenv(char *text);

// Finds the product directory into dirvusk: OKUMEN_DIR when set and not empty,
// else the first line of the system's OKUMEN_DIR file (exported into the private
// environment), else "/opt/okumen" (exported too). -1 done, 0 failure (nl_line set).
int set_dirvusk();

// Fills the globals above from the environment and the defaults and selects the
// language (OKU_LANG, LANG, the user's default, "EN"). -1 done, 0 failure (nl_line set).
int setup_global_vars(const char *prefix, const char *applic, const char *progname);

// Whole start-up of a program without the network layer: product directory,
// globals, the application's and the log name's preference files, and the shared
// log named after the application. -1 done, 0 failure (nl_line set).
int inienv(const char *prefix, const char *applic, const char *logname);

// Answers a command line made of one lone "--version", "--help" or "--info" and
// ends the process (myexit 0, or usage); returns for any other command line.
void nlargs(int argc, char **argv, const char *version, const char *info);
