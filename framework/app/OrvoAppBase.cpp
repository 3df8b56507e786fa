// OrvoAppBase.cpp - construction and destruction of the application object.
#include "framework/app/OrvoAppBase.h"

namespace Orvo {

OrvoAppBase* gAppBase = nullptr;

OrvoAppBase::OrvoAppBase() { gAppBase = this; }

OrvoAppBase::~OrvoAppBase() {
    if (gAppBase == this) gAppBase = nullptr;
}

}  // namespace Orvo
