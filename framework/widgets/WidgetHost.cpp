// WidgetHost.cpp - the registered widget host.
#include "framework/widgets/WidgetHost.h"

namespace Orvo {

namespace {
WidgetHost* gCurrentHost = nullptr;
}  // namespace

WidgetHost* WidgetHost::Current() { return gCurrentHost; }

void WidgetHost::SetCurrent(WidgetHost* host) { gCurrentHost = host; }

}  // namespace Orvo
