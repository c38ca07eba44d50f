// The ixseek parameter block, carried in the initialised data of the program
// that uses it.  Reached only through the volatile pointer below, so the
// settings are read from these bytes at run time.
#include "config/params.h"

namespace {
ParamBlock<IxseekParams> block = {{'$', '$', '$', 'P', 'A', 'R', 'M', 'S', '$', '$', '$'}, ixseek_shipped};
ParamBlock<IxseekParams>* volatile block_ptr = &block;
}  // namespace

ParamBlock<IxseekParams>& ixseek_block() { return *block_ptr; }
IxseekParams& ixseek_params() { return block_ptr->p; }
