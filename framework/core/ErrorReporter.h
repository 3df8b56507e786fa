// ErrorReporter.h - how code below the application shows an error to the user. The
// application implements it and registers itself when it is made.
#pragma once

#include <string>

namespace Orvo {

class ErrorReporter {
public:
    // The registered reporter; null while there is no application.
    static ErrorReporter* Current();
    static void SetCurrent(ErrorReporter* reporter);

    virtual void ShowErrorBoxA(const std::string& text) = 0;

protected:
    ~ErrorReporter() = default;
};

}  // namespace Orvo
