// ProcessMessages.cpp - the sockets live in "orvo-messages-<uid>" under $XDG_RUNTIME_DIR
// (or /tmp), a folder of mode 0700 that must belong to the user; each listening process
// binds "<pid>" there. A message is one datagram: "<wParam> <lParam> <name>".
#include "platform/posix/ProcessMessages.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/posix/UserOwned.h"

namespace platform::detail {
namespace {

constexpr size_t MAX_NAME = 255;
constexpr size_t MAX_DATAGRAM = MAX_NAME + 64;

// The folder, made when missing; empty when it is not the user's own private folder (a
// folder another user made or can enter must not carry our messages).
std::string PrivateFolder() {
    const std::string folder = MessageFolderPath();
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return "";
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        !WhyNotUsersOwn(info, getuid(), OPEN_TO_OTHERS).empty()) {
        return "";
    }
    return folder;
}

bool MakeAddress(const std::string& path, sockaddr_un* address) {
    if (path.size() >= sizeof(address->sun_path)) return false;
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool AllDigits(const char* text) {
    if (*text == '\0') return false;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') return false;
    }
    return true;
}

struct Listener {
    std::mutex mutex;
    bool started = false;
    std::string path;
};

Listener& TheListener() {
    // Never destroyed: the listening thread may still run while the process exits.
    static Listener* listener = new Listener;
    return *listener;
}

void RemoveSocketFile() { unlink(TheListener().path.c_str()); }

// "<wParam> <lParam> <name>" with a name of printable characters.
bool ParseMessage(const char* text, size_t length, std::string* name, uint64_t* wParam, int64_t* lParam) {
    const std::string message(text, length);
    int nameAt = -1;
    if (std::sscanf(message.c_str(), "%" SCNu64 " %" SCNd64 " %n", wParam, lParam, &nameAt) != 2 || nameAt < 0) {
        return false;
    }
    *name = message.substr(size_t(nameAt));
    if (name->empty() || name->size() > MAX_NAME) return false;
    for (char ch : *name) {
        if (uint8_t(ch) < 0x20) return false;
    }
    return true;
}

void Listen(int fd, ProcessMessageHandler handler) {
    char buffer[MAX_DATAGRAM + 1];
    while (true) {
        const ssize_t got = recv(fd, buffer, MAX_DATAGRAM, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return;
        std::string name;
        uint64_t wParam = 0;
        int64_t lParam = 0;
        if (ParseMessage(buffer, size_t(got), &name, &wParam, &lParam)) handler(name, wParam, lParam);
    }
}

}  // namespace

std::string MessageFolderPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string base = runtime != nullptr && runtime[0] == '/' ? runtime : "/tmp";
    return base + "/orvo-messages-" + std::to_string(unsigned(getuid()));
}

void ListenToOtherProcesses(ProcessMessageHandler handler) {
    Listener& listener = TheListener();
    std::lock_guard<std::mutex> lock(listener.mutex);
    if (listener.started) return;
    listener.started = true;
    const std::string folder = PrivateFolder();
    sockaddr_un address{};
    const std::string path = folder + "/" + std::to_string(getpid());
    if (folder.empty() || !MakeAddress(path, &address)) return;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return;
    }
    listener.path = path;
    std::atexit(&RemoveSocketFile);
    std::thread(&Listen, fd, handler).detach();
}

void SendToOtherProcesses(const std::string& name, uint64_t wParam, int64_t lParam) {
    if (name.empty() || name.size() > MAX_NAME) return;
    const std::string folder = PrivateFolder();
    if (folder.empty()) return;
    char message[MAX_DATAGRAM];
    const int length =
        std::snprintf(message, sizeof(message), "%" PRIu64 " %" PRId64 " %s", wParam, lParam, name.c_str());
    if (length <= 0 || size_t(length) >= sizeof(message)) return;
    DIR* entries = opendir(folder.c_str());
    if (entries == nullptr) return;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const std::string self = std::to_string(getpid());
    while (dirent* entry = readdir(entries)) {
        sockaddr_un address{};
        const std::string path = folder + "/" + entry->d_name;
        if (fd < 0 || !AllDigits(entry->d_name) || self == entry->d_name || !MakeAddress(path, &address)) continue;
        const ssize_t sent = sendto(fd, message, size_t(length), MSG_DONTWAIT,
                                    reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        // A socket nobody listens on any more is left over from a process that ended.
        if (sent < 0 && errno == ECONNREFUSED) unlink(path.c_str());
    }
    if (fd >= 0) close(fd);
    closedir(entries);
}

}  // namespace platform::detail
