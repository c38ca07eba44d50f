// The whole DOS layer in one include.
#pragma once

#include "platform/dos/error.h"
#include "platform/dos/exec.h"
#include "platform/dos/file.h"
#include "platform/dos/find.h"
#include "platform/dos/lock.h"
#include "platform/dos/options.h"
#include "platform/dos/path.h"
#include "platform/dos/stamp.h"
