// ixcfg: sets ixseek's start-up settings inside its executable.
#include "configure/configurators.h"

int main(int argc, char** argv) { return ixcfg_main(argc, argv); }
