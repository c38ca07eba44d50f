// ixseek: the full-screen query browser of an index database.
#include "query/ixseek.h"

int main(int argc, char** argv) { return ixseek_main(argc, argv); }
