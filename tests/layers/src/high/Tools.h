#pragma once
#include <sqlite3.h>
#include <QtWidgets/QWidget>
#include "lib/Writer.h"
