// The command-line tool's main() under another name, so that the MPI
// launcher runs exactly the tool's code on its first process.
#define main boolsplit_cli_main
#include "../main.cpp"
