// wex: the plain-text editor.
#include "editor/wex.h"

int main(int argc, char** argv) { return wex_main(argc, argv); }
