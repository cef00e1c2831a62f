#pragma once
#include "lib/Writer.h"
