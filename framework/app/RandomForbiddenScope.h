// RandomForbiddenScope.h - forbids drawing from the global random generator for a scope
// (while the screen is drawn and queued widgets are deleted); scopes nest.
#pragma once

#include "framework/app/MTRand.h"

namespace Orvo {

class RandomForbiddenScope {
public:
    RandomForbiddenScope() { AllowRandomNumbers(false); }
    ~RandomForbiddenScope() { AllowRandomNumbers(true); }
    RandomForbiddenScope(const RandomForbiddenScope&) = delete;
    RandomForbiddenScope& operator=(const RandomForbiddenScope&) = delete;
};

}  // namespace Orvo
