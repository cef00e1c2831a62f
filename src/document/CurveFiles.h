#pragma once
// The main application's curve folder: old binary curve files ("qxg" and "cwg" weighting curves,
// "crw" reference curves) become the XML curve files of the new format ("wgtx", "refx").

#include <string_view>

// Turns every old curve file of the folder (ending with the path separator) into its XML curve
// file beside it, unless the folder holds "A.wgtx" already. An old file stays where it is; one that
// cannot be opened or read, or whose curve ends before the file does, is passed over. Each new file is written under a
// temporary name in the folder and then renamed over its final name, never through a symbolic link.
void MigrateCurveFolder(std::u16string_view folder);
