#pragma once
#include <vector>
#include "low/Low.h"
  #  include "high/High.h"

#include <high/Tools.h>
