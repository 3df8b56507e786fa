// ErrorReporter.cpp - the registered error reporter.
#include "framework/core/ErrorReporter.h"

namespace Orvo {

namespace {
ErrorReporter* gCurrentReporter = nullptr;
}  // namespace

ErrorReporter* ErrorReporter::Current() { return gCurrentReporter; }

void ErrorReporter::SetCurrent(ErrorReporter* reporter) { gCurrentReporter = reporter; }

}  // namespace Orvo
