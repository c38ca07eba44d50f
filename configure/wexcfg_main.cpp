// wexcfg: sets the editor's start-up settings inside its executable and in wex.cfg.
#include "configure/configurators.h"

int main(int argc, char** argv) { return wexcfg_main(argc, argv); }
