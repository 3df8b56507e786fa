// ErrorReporter.h - how code below the application shows an error to the user. The
// application implements it and registers itself when it is made.
#pragma once

#include <string>

#include "framework/core/Registered.h"

namespace Orvo {

class ErrorReporter : public Registered<ErrorReporter> {
public:
    virtual void ShowErrorBoxA(const std::string& text) = 0;

protected:
    ~ErrorReporter() = default;
};

}  // namespace Orvo
