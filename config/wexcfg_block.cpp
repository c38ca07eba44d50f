// The wexcfg parameter block, carried in the initialised data of the program
// that uses it.  Reached only through the volatile pointer below, so the
// settings are read from these bytes at run time.
#include "config/params.h"

namespace {
ParamBlock<WexParams> block = {{'$', '$', '$', 'P', 'A', 'R', 'M', 'S', '$', '$', '$'}, wexcfg_shipped};
ParamBlock<WexParams>* volatile block_ptr = &block;
}  // namespace

ParamBlock<WexParams>& wexcfg_block() { return *block_ptr; }
WexParams& wexcfg_params() { return block_ptr->p; }
