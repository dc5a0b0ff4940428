// boolsplit: the command-line tool (tool.h), on the library's own search.
#include "tool.h"

int main(int argc, char** argv) { return boolsplit_cli::run_tool(argc, argv, nullptr); }
