// jexcfg: sets the notes programs' start-up settings inside their executables.
#include "configure/configurators.h"

int main(int argc, char** argv) { return jexcfg_main(argc, argv); }
