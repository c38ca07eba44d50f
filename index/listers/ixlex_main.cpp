/*
 * Passes the command line to ixlex_main and exits with its status.
 */
#include "index/listers/listers.h"

int main(int argc, char** argv) { return ixlex_main(argc, argv); }
