// The wex parameter block, carried in the initialised data of the program
// that uses it.  Reached only through the volatile pointer below, so the
// settings are read from these bytes at run time.
#include "config/params.h"

namespace {
ParamBlock<WexParams> block = {{'$', '$', '$', 'P', 'A', 'R', 'M', 'S', '$', '$', '$'}, wex_shipped};
ParamBlock<WexParams>* volatile block_ptr = &block;
}  // namespace

ParamBlock<WexParams>& wex_block() { return *block_ptr; }
WexParams& wex_params() { return block_ptr->p; }
