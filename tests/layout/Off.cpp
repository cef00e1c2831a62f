/*
 * Defines Twice, which returns its int argument multiplied by two.
 */
#include "Off.h"

int Twice(int value) {return value*2;}
