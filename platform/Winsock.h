// Winsock.h - the TCP client calls of Windows sockets, over BSD sockets. Addresses are
// IPv4 in network byte order, as in the Windows structures.
#pragma once

#include <cstdint>

#include "platform/Win32Types.h"

namespace win32 {

using SOCKET = uintptr_t;
constexpr SOCKET INVALID_SOCKET = ~SOCKET(0);
constexpr int SOCKET_ERROR = -1;
constexpr int AF_INET = 2;
constexpr int SOCK_STREAM = 1;
constexpr int IPPROTO_TCP = 6;
constexpr long FIONBIO = 0x8004667E;
constexpr uint32_t INADDR_NONE = 0xFFFFFFFFu;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAECONNREFUSED = 10061;

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
};

// The Windows layout: family, port and address in network byte order, 8 bytes of zero.
struct SOCKADDR_IN {
    int16_t sin_family;
    uint16_t sin_port;
    uint32_t sin_addr;
    char sin_zero[8];
};

int WSAStartup(WORD version, WSADATA* data);
int WSACleanup();
// The error of the calling thread's last failed socket call, in Windows' numbers.
int WSAGetLastError();

SOCKET socket(int family, int type, int protocol);
int closesocket(SOCKET s);
// FIONBIO with a non-zero argument makes the socket non-blocking.
int ioctlsocket(SOCKET s, long command, unsigned long* argument);
int connect(SOCKET s, const SOCKADDR_IN* address, int length);
int send(SOCKET s, const char* data, int length, int flags);
int recv(SOCKET s, char* data, int length, int flags);
uint16_t(htons)(uint16_t value);

// A dotted IPv4 address in network byte order, INADDR_NONE when the text is not one.
uint32_t inet_addr(const char* text);
// The first IPv4 address of a host name (through the system resolver); false when the
// name does not resolve. Stands for gethostbyname, which is not safe on several threads.
bool ResolveHostIPv4(const char* name, uint32_t* address);

// Waits up to the time for the socket to become readable (when asked), writable (when
// asked) or to report an exception (always). 1 when ready, 0 on time-out, SOCKET_ERROR on
// failure; *exception tells whether the socket is in the exception state (an error or a
// refused connection). Stands for select on one socket.
int WaitSocket(SOCKET s, bool read, bool write, int timeoutMs, bool* exception);

}  // namespace win32
