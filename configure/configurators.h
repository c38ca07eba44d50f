// The three configurators' programs (ixcfg, jexcfg, wexcfg).
#pragma once

int ixcfg_main(int argc, char** argv);
int jexcfg_main(int argc, char** argv);
int wexcfg_main(int argc, char** argv);
