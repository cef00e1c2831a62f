#pragma once
#include "low/Low.h"
// #include "stray/Note.h" in a comment is no include
