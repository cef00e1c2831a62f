#pragma once
// The looks of the window: Qt styles and palettes stand in for the class library's visual
// managers, one per look id.

#include <string_view>

// The look's name in the "Style" menu; empty for the ids the menu does not offer.
std::u16string_view LookName(int id);

// Gives the application the look of the id. An id of the range without a manager of its own is
// the Office 2007 manager in its current colour style (blue until another style was chosen).
void ApplyLook(int id);
