#pragma once
// On the layout.

int Twice(int value);
