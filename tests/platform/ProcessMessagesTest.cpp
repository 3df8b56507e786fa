// Registered messages between the user's processes: the per-user folder of sockets, who
// a broadcast reaches, what is refused at the limits, and what the listener passes on.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/posix/ProcessMessages.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

using platform::detail::MessageFolderPath;
using platform::detail::SendToOtherProcesses;

// The user's numeric id is part of the folder's name, so each user has a separate folder; the
// tests build every expected path from this.
std::string FolderName() { return "orvo-messages-" + std::to_string(unsigned(getuid())); }

// lstat does not follow links, so a link counts as existing in its own right, and so does a socket
// file that no one is bound to.
bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// Binds a datagram socket at a path (up to the whole address, without a terminating zero).
int BindSocket(const std::string& path) {
    sockaddr_un address{};
    // A path may fill sun_path completely, leaving the address without a terminating zero; the
    // tests use this to bind a socket exactly at the limit. A longer path gets -1.
    if (path.size() > sizeof(address.sun_path)) return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // On a failed bind the socket is closed, so -1 is the only result a caller must handle.
    if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A process's socket in the folder, as another process of the user would bind it.
class Peer {
public:
    // mPath is declared before mFd, so it is already set when BindSocket reads it in the
    // initializer list.
    explicit Peer(std::string path) : mPath(std::move(path)), mFd(BindSocket(mPath)) {}
    ~Peer() {
        if (mFd >= 0) close(mFd);
        // The path is unlinked even after Die, so no test leaves socket files behind in the
        // folder.
        unlink(mPath.c_str());
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool Bound() const { return mFd >= 0; }
    const std::string& Path() const { return mPath; }
    // Ends the process without removing its socket, as a crash would.
    void Die() {
        // The descriptor is closed but the file stays, leaving a socket path that nobody receives
        // on.
        close(mFd);
        mFd = -1;
    }
    // Every datagram waiting, in order.
    std::vector<std::string> Received() const {
        std::vector<std::string> got;
        char buffer[1024];
        // With a zero timeout, Received returns at once with only what is already queued and never
        // waits; a peer after Die gives an empty list.
        pollfd entry{mFd, POLLIN, 0};
        while (mFd >= 0 && poll(&entry, 1, 0) > 0) {
            // Each recv takes one whole datagram of up to 1024 bytes, which holds every datagram
            // these tests send.
            const ssize_t length = recv(mFd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (length < 0) break;
            got.emplace_back(buffer, size_t(length));
        }
        return got;
    }

private:
    std::string mPath;
    int mFd;
};

// Sends one datagram to a socket path, waiting for room unless told not to; false when
// it is refused.
bool SendDatagram(const std::string& path, const std::string& bytes, bool wait = true, int* error = nullptr) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path is copied with its terminating zero.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Without MSG_DONTWAIT, sendto blocks until the receiver's queue has room; with it, a full
    // queue makes the send fail at once.
    const ssize_t sent = sendto(fd, bytes.data(), bytes.size(), wait ? 0 : MSG_DONTWAIT,
                                reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    // errno is taken right after sendto, before close can change it.
    if (error != nullptr) *error = errno;
    close(fd);
    // A send counts as done only when every byte went out as one datagram.
    return sent == ssize_t(bytes.size());
}

// A runtime folder of the test's own holding the user's message folder.
class ProcessMessagesTest : public ::testing::Test {
protected:
    // Pointing XDG_RUNTIME_DIR at the test's temporary folder puts the message folder in a place
    // that only this test uses.
    ProcessMessagesTest() { mEnv.Set("XDG_RUNTIME_DIR", mDir.Path()); }
    std::string Folder() const { return mDir.File(FolderName()); }
    // mkdir's mode is narrowed by the umask, so chmod follows it to set the exact mode a case
    // needs.
    void MakeFolder(mode_t mode) {
        ASSERT_EQ(mkdir(Folder().c_str(), 0700), 0);
        ASSERT_EQ(chmod(Folder().c_str(), mode), 0);
    }

    TempDir mDir{"orvo-messages"};
    ScopedEnv mEnv;
};

TEST_F(ProcessMessagesTest, TheFolderIsTheRuntimeFolderWhenItIsAbsolute) {
    const std::string suffix = "/" + FolderName();
    struct Case {
        const char* runtime;  // null: unset
        std::string folder;
    } cases[] = {
        {"/run/user/7", "/run/user/7" + suffix},
        {"/", "/" + suffix},
        {"run/user/7", "/tmp" + suffix},  // relative: not a runtime folder
        {"./run", "/tmp" + suffix},
        {"", "/tmp" + suffix},
        {nullptr, "/tmp" + suffix},
    };
    // An absolute XDG_RUNTIME_DIR is used as given, even "/"; a relative, empty or unset value
    // falls back to /tmp.
    for (const Case& c : cases) {
        ScopedEnv env;
        env.Set("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(MessageFolderPath(), c.folder) << (c.runtime ? c.runtime : "(unset)");
    }
}

TEST_F(ProcessMessagesTest, ABroadcastReachesEveryOtherProcessButNotItsSender) {
    MakeFolder(0700);
    Peer first(Folder() + "/101");
    Peer second(Folder() + "/2020202");
    // The sender must skip the socket named after its own pid; a name that is not all digits, such
    // as "10x", is not taken as a process at all.
    Peer self(Folder() + "/" + std::to_string(getpid()));
    Peer notAProcess(Folder() + "/10x");
    for (const Peer* peer : {&first, &second, &self, &notAProcess}) ASSERT_TRUE(peer->Bound()) << peer->Path();

    // wParam and lParam are written in decimal ahead of the name, one space apart; the second call
    // shows that the full uint64 and int64 ranges keep every digit and the sign.
    SendToOtherProcesses("NotifyGame", 7, -3);
    SendToOtherProcesses("Other Name", 18446744073709551615u, INT64_MIN);
    const std::vector<std::string> expected = {"7 -3 NotifyGame",
                                               "18446744073709551615 -9223372036854775808 Other Name"};
    EXPECT_EQ(first.Received(), expected);
    EXPECT_EQ(second.Received(), expected);
    EXPECT_TRUE(self.Received().empty()) << "the sender heard its own broadcast";
    EXPECT_TRUE(notAProcess.Received().empty());
}

TEST_F(ProcessMessagesTest, OnlyADeadProcessesSocketIsRemoved) {
    MakeFolder(0700);
    Peer live(Folder() + "/301");
    Peer dead(Folder() + "/302");
    Peer full(Folder() + "/303");
    ASSERT_TRUE(live.Bound() && dead.Bound() && full.Bound());
    // After this, nobody receives on dead's path, while full is alive but will have no room; the
    // broadcast below has to tell these apart.
    dead.Die();
    int error = 0;
    // Fills full's queue without waiting until a send fails; the failure must be EAGAIN, or the
    // queue never actually filled and the case proves nothing.
    while (SendDatagram(full.Path(), "0 0 Filler", false, &error)) {
    }
    ASSERT_EQ(error, EAGAIN) << "the full socket's queue did not fill";

    // The full queue is never drained, so this call returns only if the broadcast does not wait
    // for room; it must remove dead's file and keep full's.
    SendToOtherProcesses("NotifyGame", 1, 2);
    EXPECT_FALSE(Exists(dead.Path())) << "a socket nobody listens on is left";
    EXPECT_TRUE(Exists(live.Path()));
    EXPECT_TRUE(Exists(full.Path())) << "a busy process's socket was taken for a dead one";
    EXPECT_EQ(live.Received(), std::vector<std::string>{"1 2 NotifyGame"});
}

TEST_F(ProcessMessagesTest, AFolderOpenToOthersOrNotTheUsersOwnCarriesNothing) {
    struct Case {
        mode_t mode;
        bool otherOwner;
        bool carries;
    } cases[] = {
        {0700, false, true},   {0710, false, false}, {0740, false, false}, {0770, false, false},
        {0701, false, false},  {0704, false, false}, {0707, false, false}, {01700, false, true},
        {0700, true, false},
    };
    // Only 0700 and 01700, the sticky bit alone, carry messages; any group or other bit, even
    // execute or read only, stops the broadcast, and so does a folder owned by another user.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << c.mode << (c.otherOwner ? " another user's" : ""));
        TempDir runtime("orvo-messages");
        ScopedEnv env;
        env.Set("XDG_RUNTIME_DIR", runtime.Path());
        const std::string folder = runtime.File(FolderName());
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        Peer peer(folder + "/401");
        ASSERT_TRUE(peer.Bound());
        // The peer is bound while the folder is still 0700 and owned by the user, so its socket
        // exists in every case; only the sender's use of the folder is under test.
        ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
        // Giving the folder to uid 65534 needs privilege; without it, the other-owner case is
        // skipped.
        if (c.otherOwner && chown(folder.c_str(), 65534, 65534) != 0) continue;  // not root: no other owner

        SendToOtherProcesses("NotifyGame", 1, 2);
        EXPECT_EQ(peer.Received().size(), c.carries ? 1u : 0u);
    }
}

TEST_F(ProcessMessagesTest, ALinkInTheFoldersPlaceCarriesNothing) {
    const std::string real = mDir.File("real");
    ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
    // The folder's expected name is a link to a real 0700 folder; the sender must not go through
    // it, so the peer inside hears nothing.
    ASSERT_EQ(symlink(real.c_str(), Folder().c_str()), 0);
    Peer peer(real + "/501");
    ASSERT_TRUE(peer.Bound());
    SendToOtherProcesses("NotifyGame", 1, 2);
    EXPECT_TRUE(peer.Received().empty());
}

// A socket's path must fit the address with its terminating zero; a longer one is passed by.
TEST_F(ProcessMessagesTest, PeersAreReachedUpToTheAddressLimit) {
    MakeFolder(0700);
    // A path of limit-1 bytes fits the address with its terminating zero; a path of limit bytes
    // fills the address and leaves no room for the zero.
    const size_t limit = sizeof(sockaddr_un{}.sun_path);
    const size_t prefix = Folder().size() + 1;
    // Both socket names need at least one byte after the folder and its slash.
    ASSERT_LT(prefix + 1, limit - 1) << "the test's folder is too deep";
    // Worked example: with a limit of 108 and a prefix of 40, under gets 67 '1's for a 107-byte
    // path and at gets 68 '2's for 108 bytes.
    Peer under(Folder() + "/" + std::string(limit - 1 - prefix, '1'));
    Peer at(Folder() + "/" + std::string(limit - prefix, '2'));
    ASSERT_EQ(under.Path().size(), limit - 1);
    ASSERT_EQ(at.Path().size(), limit);
    ASSERT_TRUE(under.Bound());
    ASSERT_TRUE(at.Bound());

    SendToOtherProcesses("NotifyGame", 1, 2);
    EXPECT_EQ(under.Received(), std::vector<std::string>{"1 2 NotifyGame"});
    EXPECT_TRUE(at.Received().empty());
    // A socket that cannot be addressed is passed by, not treated as dead.
    EXPECT_TRUE(Exists(at.Path())) << "a live socket out of reach was removed";
}

TEST_F(ProcessMessagesTest, NamesAreSentUpToTheLengthLimit) {
    MakeFolder(0700);
    Peer peer(Folder() + "/601");
    ASSERT_TRUE(peer.Bound());
    struct Case {
        size_t length;
        bool sent;
    } cases[] = {{0, false}, {1, true}, {255, true}, {256, false}, {1000, false}};
    // Names of 1 to 255 bytes are sent, while empty names and names of 256 bytes or more are not;
    // each round reads what arrived, so a wrongly sent name shows in its own case.
    for (const Case& c : cases) {
        const std::string name(c.length, 'n');
        SendToOtherProcesses(name, 3, 4);
        const std::vector<std::string> got = peer.Received();
        EXPECT_EQ(got, c.sent ? std::vector<std::string>{"3 4 " + name} : std::vector<std::string>{}) << c.length;
    }
}

// What the listening thread passes on, gathered for the fresh process's body.
struct Heard {
    // Shared between the listener's thread, which writes through Hear, and the test body, which
    // reads through HeardUntil; every access holds the mutex.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> messages;
};

Heard& TheHeard() {
    // A function-local static, built on first use, so it exists before any listener thread can
    // call Hear.
    static Heard heard;
    return heard;
}

// The callback handed to the listener, which writes each message in the datagram's own text form
// so that expectations compare plain strings.
void Hear(const std::string& name, uint64_t wParam, int64_t lParam) {
    std::lock_guard<std::mutex> lock(TheHeard().mutex);
    TheHeard().messages.push_back(std::to_string(wParam) + " " + std::to_string(lParam) + " " + name);
    TheHeard().changed.notify_all();
}

// Waits until the listener has passed on a message of that name; every message heard.
std::vector<std::string> HeardUntil(const std::string& lastName) {
    std::unique_lock<std::mutex> lock(TheHeard().mutex);
    // The predicate also covers wakeups that are spurious or come before the wait starts; after 20
    // seconds the wait gives up and returns what arrived, so the check fails instead of hanging.
    TheHeard().changed.wait_for(lock, std::chrono::seconds(20), [&] {
        const auto& messages = TheHeard().messages;
        // Matching on the last message's name works because the marker name is sent last and the
        // listener passes messages in arrival order.
        return !messages.empty() && messages.back().ends_with(" " + lastName);
    });
    return TheHeard().messages;
}

// Listening starts once per process, so each body runs in a fresh copy of the program.
TEST(ProcessMessagesListenerTest, PassesOnWellFormedMessagesOnly) {
    testsupport::InAFreshProcess([] {
        TempDir runtime("orvo-messages");
        // The environment is set before listening, because the listener finds its folder through
        // XDG_RUNTIME_DIR.
        ScopedEnv env;
        env.Set("XDG_RUNTIME_DIR", runtime.Path());
        // The socket named for this pid exists once the call returns, as the next assertion
        // checks, so the sends below do not race its creation.
        platform::detail::ListenToOtherProcesses(&Hear);
        const std::string socket = MessageFolderPath() + "/" + std::to_string(getpid());
        ASSERT_TRUE(Exists(socket));
        // The accepted form is an unsigned number, a signed number and a name of 1 to 255 bytes,
        // one space apart; the name may hold spaces and bytes above 0x7F, but no control byte,
        // tab, newline or zero.
        struct Case {
            std::string datagram;
            bool passed;
        } cases[] = {
            {"7 -3 NotifyGame", true},
            {"18446744073709551615 -9223372036854775808 Extremes", true},
            {"1 2 Two words", true},
            {"1 2 " + std::string(255, 'n'), true},
            {"1 2 " + std::string(256, 'l'), false},
            {"1 2 Tab\there", false},
            {"1 2 Unit\x1fseparator", false},
            {"1 2 Line\n", false},
            {std::string("1 2 Zero\0byte", 13), false},
            {"1 2 Latin\xe9", true},
            {"1 2 ", false},
            {"1 Name", false},
            {"x 2 Name", false},
            {"", false},
        };
        std::vector<std::string> expected;
        for (const Case& c : cases) {
            // A refused datagram must not stop the listener: the cases after it, and the End
            // marker, are still expected.
            ASSERT_TRUE(SendDatagram(socket, c.datagram)) << c.datagram;
            if (c.passed) expected.push_back(c.datagram);
        }
        // A datagram sent after all the cases; once it has been heard, every case before it has
        // been either passed on or dropped.
        ASSERT_TRUE(SendDatagram(socket, "0 0 End"));
        expected.push_back("0 0 End");
        EXPECT_EQ(HeardUntil("End"), expected);
    });
}

// The listener's own socket path, like every other, fits the address with its terminating
// zero or is not made at all.
TEST(ProcessMessagesListenerTest, ListensOnlyWhereTheSocketFitsTheAddress) {
    // With extra 0 the socket path is limit-1 bytes and fits with its zero; with extra 1 it is
    // limit bytes and does not fit.
    for (const size_t extra : {size_t(0), size_t(1)}) {
        SCOPED_TRACE(extra == 0 ? "one byte under the limit" : "at the limit");
        testsupport::InAFreshProcess([extra] {
            TempDir runtime("orvo-messages");
            const size_t limit = sizeof(sockaddr_un{}.sun_path);
            const std::string tail = "/" + FolderName() + "/" + std::to_string(getpid());
            // The scratch path, its slash and the tail must leave room for a padding folder name
            // of at least one byte.
            ASSERT_LT(runtime.Path().size() + 1 + tail.size(), limit - 1) << "the scratch folder is too deep";
            // Worked example: with a limit of 108, a 30-byte scratch path and a 25-byte tail,
            // padding is 107 + extra - 30 - 1 - 25, which is 51 plus extra.
            const size_t padding = limit - 1 + extra - runtime.Path().size() - 1 - tail.size();
            const std::string deep = runtime.File(std::string(padding, 'd'));
            ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
            ScopedEnv env;
            env.Set("XDG_RUNTIME_DIR", deep);
            const std::string socket = deep + tail;
            ASSERT_EQ(socket.size(), limit - 1 + extra);

            platform::detail::ListenToOtherProcesses(&Hear);
            if (extra == 1) {
                // At the limit the listener makes no socket at all, rather than one it could not
                // be reached by.
                EXPECT_FALSE(Exists(socket));
                return;
            }
            ASSERT_TRUE(SendDatagram(socket, "5 6 Deep"));
            EXPECT_EQ(HeardUntil("Deep"), std::vector<std::string>{"5 6 Deep"});
        });
    }
}

}  // namespace
