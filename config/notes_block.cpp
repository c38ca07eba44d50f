// The notes parameter block, carried in the initialised data of the program
// that uses it.  Reached only through the volatile pointer below, so the
// settings are read from these bytes at run time.
#include "config/params.h"

namespace {
ParamBlock<NotesParams> block = {{'$', '$', '$', 'P', 'A', 'R', 'M', 'S', '$', '$', '$'}, notes_shipped};
ParamBlock<NotesParams>* volatile block_ptr = &block;
}  // namespace

ParamBlock<NotesParams>& notes_block() { return *block_ptr; }
NotesParams& notes_params() { return block_ptr->p; }
