// AudioLibraryExports.h - the export tables of our "bass.dll" and "fmod.dll".
#pragma once

#include "platform/Backend.h"

#include <vector>

#include "platform/Library.h"

namespace win32 {

std::vector<ModuleExport> BassLibraryExports();
std::vector<ModuleExport> FModLibraryExports();

}  // namespace win32
