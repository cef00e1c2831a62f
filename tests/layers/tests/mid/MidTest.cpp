#include <gtest/gtest.h>
#include <high/High.h>
#include <low/Low.h>
#include "MidTestSupport.h"
#include "mid/Mid.h"
#include "nowhere/Missing.h"
#include "support/Shared.h"
