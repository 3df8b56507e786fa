// Winsock.cpp - Windows socket calls over BSD sockets, with the errors translated to
// Windows' numbers.
#include "platform/Winsock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace win32 {
namespace {

// Per thread, as WSAGetLastError is.
thread_local int tLastSocketError = 0;

// Windows error numbers used below that the header does not name.
constexpr int WSAEINPROGRESS_CODE = 10036;
constexpr int WSAENOTSOCK_CODE = 10038;
constexpr int WSAECONNRESET_CODE = 10054;
constexpr int WSAETIMEDOUT_CODE = 10060;
constexpr int WSAEHOSTUNREACH_CODE = 10065;
constexpr int WSAEINVAL_CODE = 10022;
constexpr int WSAEFAULT_CODE = 10014;

// Returns SOCKET_ERROR so callers can return Fail(...) directly.
int Fail(int error) {
    tLastSocketError = error;
    return SOCKET_ERROR;
}

// Any errno not listed here becomes WSAEINVAL.
int FromErrno(int error) {
    switch (error) {
    case EAGAIN: return WSAEWOULDBLOCK;
    case EINPROGRESS: return WSAEWOULDBLOCK;  // a non-blocking connect under way
    case EALREADY: return WSAEINPROGRESS_CODE;
    case EBADF:
    case ENOTSOCK: return WSAENOTSOCK_CODE;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case ECONNRESET:
    case EPIPE: return WSAECONNRESET_CODE;
    case ETIMEDOUT: return WSAETIMEDOUT_CODE;
    case EHOSTUNREACH:
    case ENETUNREACH: return WSAEHOSTUNREACH_CODE;
    case EFAULT: return WSAEFAULT_CODE;
    default: return WSAEINVAL_CODE;
    }
}

// INVALID_SOCKET and values beyond int range map to -1, which every caller reports as WSAENOTSOCK.
int Descriptor(SOCKET s) { return s == INVALID_SOCKET || s > SOCKET(INT32_MAX) ? -1 : int(s); }

}  // namespace

// There is no library to start: the asked version is echoed back and 2.2 (0x0202) is given as the
// highest.
int WSAStartup(WORD version, WSADATA* data) {
    if (data != nullptr) {
        data->wVersion = version;
        data->wHighVersion = 0x0202;
    }
    return 0;
}

int WSACleanup() { return 0; }

int WSAGetLastError() { return tLastSocketError; }

SOCKET socket(int family, int type, int protocol) {
    // SOCK_CLOEXEC keeps the socket from being inherited by programs this process starts.
    const int fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        Fail(FromErrno(errno));
        return INVALID_SOCKET;
    }
    return SOCKET(fd);
}

int closesocket(SOCKET s) {
    const int fd = Descriptor(s);
    // Any close failure is reported as not-a-socket, whatever errno says.
    if (fd < 0 || ::close(fd) != 0) return Fail(WSAENOTSOCK_CODE);
    return 0;
}

// Only FIONBIO is handled: a nonzero argument sets O_NONBLOCK, zero clears it, and the other
// status flags are kept.
int ioctlsocket(SOCKET s, long command, unsigned long* argument) {
    const int fd = Descriptor(s);
    if (fd < 0) return Fail(WSAENOTSOCK_CODE);
    if (command != FIONBIO || argument == nullptr) return Fail(WSAEINVAL_CODE);
    const int flags = fcntl(fd, F_GETFL);
    const int wanted = *argument != 0 ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
    if (flags < 0 || fcntl(fd, F_SETFL, wanted) != 0) return Fail(FromErrno(errno));
    return 0;
}

// Port and address are copied as they are, already in network order; the family is always AF_INET.
int connect(SOCKET s, const SOCKADDR_IN* address, int length) {
    const int fd = Descriptor(s);
    if (fd < 0) return Fail(WSAENOTSOCK_CODE);
    if (address == nullptr || length < int(sizeof(SOCKADDR_IN))) return Fail(WSAEFAULT_CODE);
    sockaddr_in native{};
    native.sin_family = AF_INET;
    native.sin_port = address->sin_port;
    native.sin_addr.s_addr = address->sin_addr;
    // A non-blocking connect fails with EINPROGRESS, which FromErrno turns into WSAEWOULDBLOCK, as
    // Windows reports it.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&native), sizeof(native)) != 0) return Fail(FromErrno(errno));
    return 0;
}

int send(SOCKET s, const char* data, int length, int) {
    const int fd = Descriptor(s);
    if (fd < 0) return Fail(WSAENOTSOCK_CODE);
    if (length < 0) return Fail(WSAEINVAL_CODE);
    // MSG_NOSIGNAL makes sending to a closed peer fail with EPIPE (reported as WSAECONNRESET)
    // instead of raising SIGPIPE.
    const ssize_t sent = ::send(fd, data, size_t(length), MSG_NOSIGNAL);
    return sent < 0 ? Fail(FromErrno(errno)) : int(sent);
}

int recv(SOCKET s, char* data, int length, int) {
    const int fd = Descriptor(s);
    if (fd < 0) return Fail(WSAENOTSOCK_CODE);
    if (length < 0) return Fail(WSAEINVAL_CODE);
    const ssize_t got = ::recv(fd, data, size_t(length), 0);
    // A return of 0 means the peer closed the connection, and is passed through as is.
    return got < 0 ? Fail(FromErrno(errno)) : int(got);
}

// The name is in parentheses because an optimised build makes the C library's htons a
// function-like macro, which would otherwise rename this definition.
uint16_t(htons)(uint16_t value) { return ::htons(value); }

uint32_t inet_addr(const char* text) {
    if (text == nullptr) return INADDR_NONE;
    in_addr address{};
    // The address comes back in network byte order.
    if (::inet_aton(text, &address) == 0) return INADDR_NONE;
    return address.s_addr;
}

// Takes the first IPv4 result; *address is written only when true is returned.
bool ResolveHostIPv4(const char* name, uint32_t* address) {
    if (name == nullptr || name[0] == '\0') return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // SOCK_STREAM narrows the results, so one address is not listed once per socket type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) return false;
    *address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return true;
}

// Returns 1 when the socket is ready or has an error, 0 on timeout or interruption, SOCKET_ERROR
// otherwise.
int WaitSocket(SOCKET s, bool read, bool write, int timeoutMs, bool* exception) {
    if (exception != nullptr) *exception = false;
    const int fd = Descriptor(s);
    if (fd < 0) return Fail(WSAENOTSOCK_CODE);
    pollfd entry{};
    entry.fd = fd;
    entry.events = short((read ? POLLIN : 0) | (write ? POLLOUT : 0));
    const int result = ::poll(&entry, 1, timeoutMs);
    // An interrupted wait counts as a timeout, so the caller just waits again.
    if (result < 0) return errno == EINTR ? 0 : Fail(FromErrno(errno));
    if (result == 0) return 0;
    // A refused or failed connection shows as an error on the socket, as Windows shows
    // it in the exception set.
    int error = 0;
    socklen_t size = sizeof(error);
    // SO_ERROR is read only when waiting to write, which is how a finished non-blocking connect
    // shows.
    if ((entry.revents & (POLLERR | POLLNVAL)) != 0 ||
        (write && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error != 0)) {
        if (exception != nullptr) *exception = true;
    }
    return 1;
}

}  // namespace win32
