// ixmake: builds or updates an index database.
#include "index/build/ixmake.h"

int main(int argc, char** argv) { return ixmake_run(argc, argv); }
