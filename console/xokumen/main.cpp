// xokumen: the backup network's graphical console.
#include "console/xokumen/xokumen.h"

int main(int argc, char **argv, char **envp) { xokumen_main(argc, argv, envp); }
