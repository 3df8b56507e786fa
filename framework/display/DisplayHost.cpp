// DisplayHost.cpp - the module the display takes its DirectDraw entry points from.
#include "framework/display/DisplayHost.h"

namespace Orvo {

win32::HMODULE gDDrawModule = nullptr;

}  // namespace Orvo
