// ixmake: builds or updates an index database.
#include "index/maker/ixmake.h"

int main(int argc, char** argv) { return ixmake_run(argc, argv); }
