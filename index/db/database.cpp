#include "index/db/database.h"
