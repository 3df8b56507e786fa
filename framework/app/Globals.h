// Globals.h - the framework's process-wide objects that exist before the entry point runs
// and outlive the application object.
#pragma once

namespace Orvo {

class PakInterface;

// The process-wide pak archive; never deleted. Null when it could not be made.
extern PakInterface* gPakInterface;

}  // namespace Orvo
