// Option values on the index programs' command lines.
#pragma once

#include "platform/dos/options.h"

// The value of an option that takes a decimal number: an optional sign and
// digits, or nothing at all (0).  False when the text is anything else
// ("/Fabc", "/L2x"), which the programs refuse.
bool option_number(const dos::option& o, long& out);

// An option letter the program has no use for is left without effect, as
// always; this says so on standard error, naming it.
void unknown_option(const char* program, const dos::option& o);
