// LoopbackServer.h - a server on 127.0.0.1 for the HTTP client's tests: it takes one
// connection, reads the request (its body too when a Content-Length announces one) and
// answers it with a handler, on its own thread.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace Orvo {

class LoopbackServer {
public:
    explicit LoopbackServer(std::function<void(int fd, const std::string& request)> handler)
        : mHandler(std::move(handler)) {
        mListener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t size = sizeof(address);
        getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &size);
        mPort = ntohs(address.sin_port);
        listen(mListener, 1);
        mThread = std::thread([this, listener = mListener] { Serve(listener); });
    }
    ~LoopbackServer() { Stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::string HostAndPort() const { return "127.0.0.1:" + std::to_string(mPort); }
    std::string Url(const std::string& path = "/") const { return "http://" + HostAndPort() + path; }

    // Stops listening and waits for the connection's handler to end.
    void Stop() {
        if (mListener >= 0) {
            shutdown(mListener, SHUT_RDWR);
            close(mListener);
            mListener = -1;
        }
        if (mThread.joinable()) mThread.join();
    }
    // The request as read, once the handler has ended.
    const std::string& Request() {
        Stop();
        return mRequest;
    }

    std::string mRequest;
    std::atomic<bool> mAccepted{false};

private:
    static size_t AnnouncedBody(const std::string& header) {
        const size_t at = header.find("\r\nContent-Length: ");
        return at == std::string::npos ? 0 : size_t(std::atoll(header.c_str() + at + 18));
    }

    void Serve(int listener) {
        const int fd = accept(listener, nullptr, nullptr);
        if (fd < 0) return;
        mAccepted = true;
        char chunk[4096];
        size_t headerEnd = std::string::npos;
        while (headerEnd == std::string::npos ||
               mRequest.size() < headerEnd + 4 + AnnouncedBody(mRequest.substr(0, headerEnd + 2))) {
            const ssize_t got = recv(fd, chunk, sizeof(chunk), 0);
            if (got <= 0) break;
            mRequest.append(chunk, size_t(got));
            headerEnd = mRequest.find("\r\n\r\n");
        }
        mHandler(fd, mRequest);
        close(fd);
    }

    std::function<void(int, const std::string&)> mHandler;
    int mListener = -1;
    int mPort = 0;
    std::thread mThread;
};

inline void SendText(int fd, const std::string& text) { (void)!send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

}  // namespace Orvo
