#pragma once
#include "high/High.h"
#include "low/Same.h"
