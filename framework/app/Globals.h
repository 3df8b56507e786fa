// Globals.h - the framework's process-wide objects that exist before the entry point runs
// and outlive the application object.
#pragma once

#include <string>

namespace Orvo {

class PakInterface;

// Default labels of the dialog buttons.
extern std::string gDialogYesLabel;
extern std::string gDialogNoLabel;
extern std::string gDialogOkLabel;
extern std::string gDialogCancelLabel;

// The process-wide pak archive; never deleted. Null when it could not be made.
extern PakInterface* gPakInterface;

}  // namespace Orvo
