// DisplayHost.cpp - the registered display host.
#include "framework/display/DisplayHost.h"

namespace Orvo {

win32::HMODULE gDDrawModule = nullptr;

namespace {
DisplayHost* gCurrentHost = nullptr;
}  // namespace

DisplayHost* DisplayHost::Current() { return gCurrentHost; }

void DisplayHost::SetCurrent(DisplayHost* host) { gCurrentHost = host; }

}  // namespace Orvo
