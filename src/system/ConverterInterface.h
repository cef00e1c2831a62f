#pragma once
// What the converter and the program that starts it must agree on besides the progress messages
// (system/Progress.h): the keys of the converter's command line, the conversion log's name, the
// words that begin the lines the starting program reads, and the descriptor through which the
// converter hands it the lines it adds to the conversion log. A rewording here changes both sides.

#include <string_view>

namespace platform {

// The converter's command line: -SRC="source" -DST="destination" -HWND=XXXXXXXX -SEC=N
constexpr std::u16string_view kSourceOption = u"-SRC=";
constexpr std::u16string_view kDestinationOption = u"-DST=";
constexpr std::u16string_view kParentWindowOption = u"-HWND=";
constexpr std::u16string_view kSecuredOption = u"-SEC=";

// The conversion log, in the data folder.
constexpr std::u16string_view kConversionLogName = u"ConvertQxwToQZ3.log";

// A failed conversion's line, on standard error and in the conversion log, begins so.
constexpr std::u16string_view kConversionFailed = u"Conversion failed: ";
// A part of the old document left out: "Not converted: <what>: <reason>".
constexpr std::u16string_view kNotConverted = u"Not converted: ";

// Names an open descriptor in the converter's environment: each line the conversion log takes is
// also written there, as the log has it, so that the starting program sees this run's lines only.
constexpr const char* kRunLogVariable = "QX_RUN_LOG_FD";

}  // namespace platform
