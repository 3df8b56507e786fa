// OrvoAppBase.cpp - construction and destruction of the application object.
#include "framework/app/OrvoAppBase.h"

#include <cstdio>
#include <cstdlib>

#include "framework/widgets/WidgetManager.h"
#include "platform/Library.h"

namespace Orvo {

OrvoAppBase* gAppBase = nullptr;

OrvoAppBase::OrvoAppBase() {
    gAppBase = this;
    ImageRegistry::SetCurrent(this);
    DisplayHost::SetCurrent(this);
    WidgetHost::SetCurrent(this);
    ErrorReporter::SetCurrent(this);
    if (gDDrawModule == nullptr) gDDrawModule = win32::LoadLibraryA("ddraw.dll");
}

OrvoAppBase::~OrvoAppBase() {
    if (gAppBase == this) gAppBase = nullptr;
    if (ImageRegistry::Current() == this) ImageRegistry::SetCurrent(nullptr);
    if (DisplayHost::Current() == this) DisplayHost::SetCurrent(nullptr);
    if (WidgetHost::Current() == this) WidgetHost::SetCurrent(nullptr);
    if (ErrorReporter::Current() == this) ErrorReporter::SetCurrent(nullptr);
}

void OrvoAppBase::ExitApp(int code) {
    RestoreDisplaySettings();
    std::fflush(nullptr);
    std::exit(code);
}

void OrvoAppBase::ClearKeyStates() {
    if (mWidgetMgr) mWidgetMgr->mKeyDown.fill(false);
    mCtrlDown = false;
    mAltDown = false;
}

void OrvoAppBase::RestoreDisplaySettings() {
    // The desktop mode is never changed on this system (the change is always refused).
    mSwitchDesktopMode = false;
}

}  // namespace Orvo
