/*
 * Passes the command line to ixdocs_main and exits with its status.
 */
#include "index/listers/listers.h"

int main(int argc, char** argv) { return ixdocs_main(argc, argv); }
