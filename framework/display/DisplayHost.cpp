// DisplayHost.cpp - the module the display takes its DirectDraw entry points from, and
// the display as the images' texture reader.
#include "framework/display/DisplayHost.h"

#include "framework/display/DDInterface.h"

namespace Orvo {

win32::HMODULE gDDrawModule = nullptr;

TextureReader* DisplayHost::GetTextureReader() { return mDisplayInterface; }

}  // namespace Orvo
