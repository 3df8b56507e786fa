// Named mutexes and their lock files: kept in a folder only the user can enter, never in
// the shared temporary folder, and refused (with a line in the debug output) when the
// folder or the file is another user's, open to others, or a link planted in its place.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/Files.h"
#include "platform/posix/LockFolder.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

using namespace win32;

namespace {

// An entry made in the shared temporary folder for one test, removed when it ends.
class SharedTempEntry {
public:
    explicit SharedTempEntry(std::string path) : mPath(std::move(path)) {}
    // Unlinking in the destructor removes the entry even when an ASSERT ends the test early;
    // copying is deleted so the path is unlinked only once.
    ~SharedTempEntry() { unlink(mPath.c_str()); }
    SharedTempEntry(const SharedTempEntry&) = delete;
    SharedTempEntry& operator=(const SharedTempEntry&) = delete;
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

bool Exists(const std::string& path) {
    struct stat info;
    // lstat looks at a symbolic link itself without following it, so a planted link counts as
    // existing even when its target does not.
    return lstat(path.c_str(), &info) == 0;
}

mode_t ModeOf(const std::string& path) {
    struct stat info;
    // The 07777 mask keeps the permission bits plus the set-id and sticky bits; a missing entry
    // gives 0.
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class LockFolderTest : public ::testing::Test {
protected:
    // Both XDG folders start unset and HOME points at the test folder, so each test begins from a
    // known environment and nothing lands in the real home.
    LockFolderTest() {
        mEnv.Set("XDG_RUNTIME_DIR", nullptr);
        mEnv.Set("XDG_CACHE_HOME", nullptr);
        mEnv.Set("HOME", mDir.Path());
    }

    // A mutex name no earlier run or other test uses.
    std::string UniqueName(const std::string& what) {
        // The process id and a counter kept per fixture keep names apart: pid 1234 gives
        // "LockTestPlace1234n1", then "...n2".
        return "LockTest" + what + std::to_string(getpid()) + "n" + std::to_string(++mNamesMade);
    }
    static std::string LockFileName(const std::string& mutexName) {
        // The lock file's name carries the user id, so users' names never clash: user 1000 and
        // mutex X give "orvo-mutex-1000-X".
        return "orvo-mutex-" + std::to_string(unsigned(getuid())) + "-" + mutexName;
    }
    // A runtime folder made with the given mode, named in the environment.
    std::string UseRuntimeFolder(const std::string& name, mode_t mode) {
        const std::string folder = mDir.File(name);
        // The folder is made at 0700 and then chmod'ed, because mkdir's mode is cut by the umask
        // while chmod sets the mode exactly.
        EXPECT_EQ(mkdir(folder.c_str(), 0700), 0) << folder;
        EXPECT_EQ(chmod(folder.c_str(), mode), 0) << folder;
        mEnv.Set("XDG_RUNTIME_DIR", folder);
        return folder;
    }
    // Asks for the mutex and expects it refused with ERROR_ACCESS_DENIED and this reason.
    static void ExpectRefused(const std::string& name, const std::string& why) {
        // Output is captured only for this one call, so the expected text must be the whole
        // output: one line naming the mutex and the reason.
        DebugCapture capture;
        SetLastError(0);
        EXPECT_EQ(CreateMutexA(nullptr, TRUE, name.c_str()), nullptr) << why;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED)) << why;
        EXPECT_EQ(capture.Output(), "Mutex \"" + name + "\" is not shared with other processes: " + why + "\n");
    }

    TempDir mDir{"orvo-locks"};
    ScopedEnv mEnv;
    int mNamesMade = 0;
};

TEST_F(LockFolderTest, LockFilesLiveInTheRuntimeFolderElseAPrivateFolderInTheCache) {
    // Only the first case's runtime folder is made here; every other folder a case names must be
    // made by the mutex code itself.
    ASSERT_EQ(mkdir(mDir.File("run").c_str(), 0700), 0);
    struct Case {
        const char* runtime;  // "@" stands for the test's folder; null unsets
        const char* cache;
        const char* home;
        const char* folder;
    } cases[] = {
        {"@/run", "@/cache", "@/home", "@/run"},
        {"run", "@/cache", "@/home", "@/cache/orvo-locks"},  // a relative runtime folder is ignored
        {nullptr, "@/cache", "@/home", "@/cache/orvo-locks"},
        {nullptr, "cache", "@/home", "@/home/.cache/orvo-locks"},  // so is a relative cache folder
        {nullptr, nullptr, "@/deep/home", "@/deep/home/.cache/orvo-locks"},
    };
    const auto expand = [this](const char* text) {
        std::string value = text;
        // Only a leading "@" is replaced; relative values pass through unchanged so the cases can
        // show them ignored.
        if (value[0] == '@') value.replace(0, 1, mDir.Path());
        return value;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // An inner ScopedEnv sets the three variables for one case and restores them when the
        // iteration ends.
        ScopedEnv env;
        env.Set("XDG_RUNTIME_DIR", c.runtime ? expand(c.runtime).c_str() : nullptr);
        env.Set("XDG_CACHE_HOME", c.cache ? expand(c.cache).c_str() : nullptr);
        env.Set("HOME", expand(c.home));
        const std::string folder = expand(c.folder);
        EXPECT_EQ(platform::detail::LockFolderPath(), folder);

        const std::string name = UniqueName("Place");
        // Seeding a nonzero error makes success prove that the call resets it to 0.
        SetLastError(ERROR_INVALID_FUNCTION);
        HANDLE first = CreateMutexA(nullptr, TRUE, name.c_str());
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(GetLastError(), 0u);
        EXPECT_TRUE(Exists(folder + "/" + LockFileName(name)));
        EXPECT_EQ(ModeOf(folder), 0700u) << "a made folder is owner-only";
        EXPECT_EQ(ModeOf(folder + "/" + LockFileName(name)), 0600u);
        // Wherever the lock folder ends up, nothing may appear under /tmp.
        EXPECT_FALSE(Exists("/tmp/" + LockFileName(name)));

        HANDLE second = CreateMutexA(nullptr, TRUE, name.c_str());
        EXPECT_NE(second, nullptr);
        // A second request by the same name still gets a handle, with ERROR_ALREADY_EXISTS marking
        // that the mutex was already held.
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
        EXPECT_TRUE(CloseHandle(second));
        EXPECT_TRUE(CloseHandle(first));
    }
}

// What another user could do when the lock files lived in /tmp: hold the lock first (the
// program would end at once, taking itself for a second copy) or plant a link (the
// program would create a file where it points).
TEST_F(LockFolderTest, ALockHeldOrALinkPlantedInTheSharedTemporaryFolderIsNotUsed) {
    // Pointing the cache at the test folder keeps the locks out of the shared folder.
    mEnv.Set("XDG_CACHE_HOME", mDir.File("cache"));
    const std::string heldName = UniqueName("Held");
    const std::string linkedName = UniqueName("Linked");
    const SharedTempEntry held("/tmp/" + LockFileName(heldName));
    const SharedTempEntry linked("/tmp/" + LockFileName(linkedName));
    // O_EXCL makes the test fail if an old entry remains; the exclusive flock stands for another
    // process holding that lock.
    const int heldFd = open(held.Path().c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(heldFd, 0) << held.Path();
    ASSERT_EQ(flock(heldFd, LOCK_EX | LOCK_NB), 0);
    const std::string target = mDir.File("made-through-the-link");
    ASSERT_EQ(symlink(target.c_str(), linked.Path().c_str()), 0);

    for (const std::string& name : {heldName, linkedName}) {
        SetLastError(ERROR_INVALID_FUNCTION);
        HANDLE mutex = CreateMutexA(nullptr, TRUE, name.c_str());
        EXPECT_NE(mutex, nullptr) << name;
        // 0 rather than ERROR_ALREADY_EXISTS shows the lock held in /tmp was never consulted.
        EXPECT_EQ(GetLastError(), 0u) << name << " was taken for another copy's";
        EXPECT_TRUE(CloseHandle(mutex));
    }
    // The planted link was not followed: nothing was created at its target.
    EXPECT_FALSE(Exists(target));
    close(heldFd);
}

TEST_F(LockFolderTest, AFolderOrFileOpenToOtherUsersIsRefused) {
    struct Case {
        mode_t folderMode;
        mode_t fileMode;  // 0: no file yet
        const char* why;  // "@" stands for the folder; empty when the mutex is made
    } cases[] = {
        {0700, 0, ""},
        {0700, 0600, ""},
        {0710, 0, "the lock folder @ is open to other users (mode 0710)"},
        {0750, 0, "the lock folder @ is open to other users (mode 0750)"},
        {0701, 0, "the lock folder @ is open to other users (mode 0701)"},
        {0707, 0600, "the lock folder @ is open to other users (mode 0707)"},
        {01777, 0, "the lock folder @ is open to other users (mode 1777)"},
        {0700, 0640, "the lock file @/# is open to other users (mode 0640)"},
        {0700, 0602, "the lock file @/# is open to other users (mode 0602)"},
        {0700, 0604, "the lock file @/# is open to other users (mode 0604)"},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string name = UniqueName("Mode");
        // Each case gets its own folder, made at 0700 so the lock file can be created in it before
        // the folder's mode is applied.
        const std::string folder = UseRuntimeFolder("run" + std::to_string(index++), 0700);
        const std::string file = folder + "/" + LockFileName(name);
        if (c.fileMode != 0) {
            const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(fchmod(fd, c.fileMode), 0);
            close(fd);
        }
        // The folder's mode is applied last, after the file is made.
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        std::string why = c.why;
        if (why.empty()) {
            HANDLE mutex = CreateMutexA(nullptr, TRUE, name.c_str());
            EXPECT_NE(mutex, nullptr) << std::oct << c.folderMode << " " << c.fileMode;
            EXPECT_EQ(GetLastError(), 0u);
            CloseHandle(mutex);
            continue;
        }
        // "@" becomes the folder path and "#" the lock file's name before comparing with the
        // output.
        why.replace(why.find('@'), 1, folder);
        if (why.find('#') != std::string::npos) why.replace(why.find('#'), 1, LockFileName(name));
        ExpectRefused(name, why);
    }
}

TEST_F(LockFolderTest, AnOpenLockFolderInTheCacheIsRefusedNotMended) {
    const std::string folder = mDir.File("cache/orvo-locks");
    mEnv.Set("XDG_CACHE_HOME", mDir.File("cache"));
    ASSERT_EQ(mkdir(mDir.File("cache").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // The folder already exists and is open, so it must be refused as found; its mode stays 0755
    // and no lock file is made in it.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    const std::string name = UniqueName("Cache");
    ExpectRefused(name, "the lock folder " + folder + " is open to other users (mode 0755)");
    EXPECT_EQ(ModeOf(folder), 0755u);
    EXPECT_FALSE(Exists(folder + "/" + LockFileName(name)));
}

TEST_F(LockFolderTest, WhatStandsInTheLockFilesPlaceIsNotFollowedOrWaitedFor) {
    const std::string folder = UseRuntimeFolder("run", 0700);
    const std::string own = mDir.Write("own.txt", "kept");
    struct Case {
        const char* what;
        // Each plant puts something other than a regular file where the lock file goes; it must be
        // refused rather than followed, or opened and waited on as a pipe would be.
        int (*plant)(const std::string& path, const std::string& ownFile, const std::string& missing);
        const char* why;
    } cases[] = {
        {"a link to a missing file",
         [](const std::string& path, const std::string&, const std::string& missing) {
             return symlink(missing.c_str(), path.c_str());
         },
         "is a symbolic link"},
        {"a link to one of the user's files",
         [](const std::string& path, const std::string& ownFile, const std::string&) {
             return symlink(ownFile.c_str(), path.c_str());
         },
         "is a symbolic link"},
        {"a pipe",
         [](const std::string& path, const std::string&, const std::string&) { return mkfifo(path.c_str(), 0600); },
         "is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = UniqueName("Plant");
        const std::string path = folder + "/" + LockFileName(name);
        ASSERT_EQ(c.plant(path, own, mDir.File("missing")), 0);
        ExpectRefused(name, "the lock file " + path + " " + c.why);
    }
    // Neither link target was made or changed by the refused requests.
    EXPECT_FALSE(Exists(mDir.File("missing")));
    EXPECT_EQ(mDir.Read("own.txt"), "kept");
}

// Runs where the test may give a folder or file away (as root, as in CI); elsewhere the
// owner check is met only through the modes above.
TEST_F(LockFolderTest, AFolderOrFileOfAnotherUserIsRefused) {
    constexpr uid_t OTHER_USER = 65534;
    const std::string folder = UseRuntimeFolder("run", 0700);
    // When giving a folder away is not allowed, the whole test is skipped.
    if (chown(folder.c_str(), OTHER_USER, OTHER_USER) != 0) GTEST_SKIP() << "files cannot be given away here";
    ExpectRefused(UniqueName("Owner"), "the lock folder " + folder + " belongs to user 65534");

    // The folder is handed back so that only the file's owner can cause the second refusal.
    ASSERT_EQ(chown(folder.c_str(), getuid(), getgid()), 0);
    const std::string name = UniqueName("Owner");
    const std::string file = folder + "/" + LockFileName(name);
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(chown(file.c_str(), OTHER_USER, OTHER_USER), 0);
    ExpectRefused(name, "the lock file " + file + " belongs to user 65534");
}

TEST_F(LockFolderTest, WithNoFolderForLocksTheMutexIsRefused) {
    mEnv.Set("XDG_RUNTIME_DIR", mDir.File("missing-runtime"));
    const std::string name = UniqueName("Missing");
    DebugCapture capture;
    EXPECT_EQ(CreateMutexA(nullptr, TRUE, name.c_str()), nullptr);
    // With the runtime folder missing, the mutex fails with ERROR_FILE_NOT_FOUND, and the folder
    // is not made, as the last check shows.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // Only the phrase is searched for, since the line may hold more than it.
    EXPECT_NE(capture.Output().find("cannot open the lock folder " + mDir.File("missing-runtime")), std::string::npos)
        << capture.Output();
    EXPECT_FALSE(Exists(mDir.File("missing-runtime"))) << "the runtime folder is not ours to make";
}

}  // namespace
