#include <sqlite3.h>
#include <support/Shared.h>
#include "top/Top.h"
