#pragma once
// Helpers of the drawing tests: the common part of old forms, objects the factory makes, and the
// expected XML of object rows. Old forms are read with support/ModelArchive, XML texts written
// and read back with support/XMLTexts.

#include <cstdint>
#include <string>

#include "archive/WindowsRecords.h"
#include "drawing/CDrawObj.h"
#include "lib/ArchiveWriter.h"
#include "support/ModelArchive.h"
#include "support/ObjectRowTexts.h"
#include "support/XMLTexts.h"

namespace drawtest {

// The common part of every drawing object: version, the position at half resolution, locked.
qxtools::ArchiveWriter& Common(qxtools::ArchiveWriter& w, int32_t version, RECT half = {}, uint16_t locked = 0);

// A new object of the type the factory makes, which lives as long as the test program.
CDrawObj& New(int32_t type);

// The style records as the drawing objects write them: the pen and its colour key, the fill and
// its two colour keys (as "r,g,b"), the font in black.
std::string PenKeys(const std::string& key, const std::string& colorKey, const std::string& name, int width,
                    const std::string& color);
std::string FillKeys(const std::string& key, const std::string& foreKey, const std::string& backKey,
                     const std::string& name, uint32_t fore, uint32_t back);
std::string FontKeys(const std::string& key, int pointSize, const std::string& face);

}  // namespace drawtest
