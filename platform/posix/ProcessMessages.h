// ProcessMessages.h - registered window messages broadcast to the other processes of the
// same user, through a local datagram socket per process in a folder only the user can
// enter.
#pragma once

#include <cstdint>
#include <string>

namespace platform::detail {

// Called on the listening thread for every message another process broadcast.
using ProcessMessageHandler = void (*)(const std::string& name, uint64_t wParam, int64_t lParam);

// "orvo-messages-<uid>" in $XDG_RUNTIME_DIR, or in /tmp when that is unset or relative.
std::string MessageFolderPath();

// Starts, once per process, listening for the other processes' broadcasts.
void ListenToOtherProcesses(ProcessMessageHandler handler);
// Sends a registered message, by its name, to every other listening process of the user.
void SendToOtherProcesses(const std::string& name, uint64_t wParam, int64_t lParam);

}  // namespace platform::detail
