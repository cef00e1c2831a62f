#pragma once
// Text from outside (a name, a line of the converter or of a log) as qxconvert prints it: control
// characters, C1 controls included, bytes that are no UTF-8 and the backslash itself in the C
// escapes that `ls -b` uses (ESC as \033), so that such text cannot drive the terminal.

#include <string>
#include <string_view>

namespace host {

std::string Visible(std::string_view text);

// The UTF-8 form of the converter's own words.
std::string Narrow(std::u16string_view text);

}  // namespace host
