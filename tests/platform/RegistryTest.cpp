// The registry calls over the file store: typed values that outlive the process,
// Windows results for small buffers, subkeys and bad paths, and a store that
// survives interrupted writes and corrupt files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/posix/RegistryStore.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

using namespace win32;

namespace {

// Most tests use this path; other tests spell it in other cases to check that lookup ignores case.
constexpr const char* GAME_KEY = "SOFTWARE\\Company\\Game";

// Points the store at a fresh folder for one test.
class RegistryTest : public ::testing::Test {
protected:
    // Set before any registry call, so each test reads and writes only the store in its own empty
    // folder.
    void SetUp() override { setenv("ORVO_REGISTRY_ROOT", mRoot.Path().c_str(), 1); }
    // The store's file inside the folder, which tests read or overwrite directly to check its text
    // or to plant damaged text.
    std::string StoreFile() const { return mRoot.File("current_user.txt"); }

    // Failures are reported with EXPECT rather than ASSERT, because ASSERT can only return from a
    // void function; a failed create returns nullptr and the test goes on.
    static HKEY Create(const char* path, REGSAM access = KEY_ALL_ACCESS) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, "Key", REG_OPTION_NON_VOLATILE, access,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS)
            << path;
        return key;
    }
    static void SetString(const char* path, const char* name, const std::string& text) {
        HKEY key = Create(path);
        // The size is text.size() with no terminating zero, so exactly the text's bytes are stored
        // and Query returns them unchanged.
        EXPECT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                                 DWORD(text.size())),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // The value's bytes, or "<error N>".
    static std::string Query(const char* path, const char* name) {
        HKEY key = nullptr;
        const LONG opened = RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key);
        // Putting the error code in the result lets tests compare failures as strings, for example
        // "<error 2>" for ERROR_FILE_NOT_FOUND.
        if (opened != ERROR_SUCCESS) return "<error " + std::to_string(opened) + ">";
        BYTE buffer[256];
        DWORD size = sizeof buffer, type = 0;
        const LONG result = RegQueryValueExA(key, name, nullptr, &type, buffer, &size);
        RegCloseKey(key);
        if (result != ERROR_SUCCESS) return "<error " + std::to_string(result) + ">";
        // After a successful query, size is the value's length, so the string holds exactly the
        // stored bytes.
        return std::string(reinterpret_cast<char*>(buffer), size);
    }
    TempDir mRoot{"orvo-registry"};
};

struct TypedValue {
    const char* name;
    DWORD type;
    std::vector<uint8_t> data;
};

const std::vector<TypedValue>& TypedValues() {
    static const std::vector<TypedValue> values = {
        {"Name", REG_SZ, {'Q', ' ', '"', '%', '\n', 0xFF, '\\'}},  // bytes that need escaping, no terminator
        {"MusicVolume", REG_DWORD, {85, 0, 0, 0}},
        {"Blob", REG_BINARY, {0, 1, 2, 255}},
        {"Empty", REG_BINARY, {}},
        {"", REG_SZ, {'d', 'e', 'f'}},  // the key's default value
        {"Odd \"name\" %20", 11, {1, 2, 3, 4, 5, 6, 7, 8}},  // any type number is kept
    };
    return values;
}

// Checks every typed value through the registry calls; returns the number of faults.
int CountTypedValueFaults(const char* path) {
    HKEY key = nullptr;
    // There are six typed values, so at most six faults; 100 marks a failed open, distinct from
    // any such count in the exit status.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 100;
    int faults = 0;
    for (const TypedValue& value : TypedValues()) {
        // The buffer is larger than any value and filled with 0xEE, then cut to the reported size,
        // so a wrong size or type shows up as a mismatch.
        std::vector<uint8_t> buffer(64, 0xEE);
        DWORD type = 0, size = DWORD(buffer.size());
        const LONG result = RegQueryValueExA(key, value.name, nullptr, &type, buffer.data(), &size);
        buffer.resize(size);
        if (result != ERROR_SUCCESS || type != value.type || buffer != value.data) ++faults;
    }
    RegCloseKey(key);
    return faults;
}

}  // namespace

TEST_F(RegistryTest, TypedValuesSurviveARestartInAnotherProcess) {
    HKEY key = Create(GAME_KEY);
    for (const TypedValue& value : TypedValues()) {
        ASSERT_EQ(RegSetValueExA(key, value.name, 0, value.type, value.data.data(), DWORD(value.data.size())),
                  ERROR_SUCCESS)
            << value.name;
    }
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // A second process reads them back with names in another case.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child reports its fault count through its exit status and uses _exit, so it runs no
    // atexit handlers or test framework teardown; the path has a trailing backslash and mixed
    // case.
    if (child == 0) _exit(CountTypedValueFaults("software\\COMPANY\\game\\"));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "values that did not read back in the second process";

    // A fresh store object reading the file agrees, and the file is the owner's only.
    RegistryStore store(StoreFile());
    ASSERT_EQ(store.Load(), RegistryStore::LoadResult::Loaded) << store.Error();
    const RegistryKey* game = store.Root().FindSubkey("Software");
    game = game ? game->FindSubkey("company") : nullptr;
    game = game ? game->FindSubkey("GAME") : nullptr;
    ASSERT_NE(game, nullptr);
    // FindSubkey ignores case at each level, but the stored name keeps the case from GAME_KEY.
    EXPECT_EQ(game->name, "Game") << "the case a name was created with is kept";
    EXPECT_EQ(game->values.size(), TypedValues().size());
    struct stat info;
    ASSERT_EQ(stat(StoreFile().c_str(), &info), 0);
    // Only the owner's read and write bits are set.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Serializing the parsed tree gives the file back byte for byte, so the file is already in the
    // form that Serialize writes.
    EXPECT_EQ(RegistryStore::Serialize(store.Root()), ReadWholeFile(StoreFile()));
}

// The value is 9 bytes with no terminator, which every size in the cases below depends on.
TEST_F(RegistryTest, QueryReportsSizesAndRefusesSmallBuffers) {
    SetString(GAME_KEY, "Title", "Quillmoor");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, GAME_KEY, 0, KEY_READ, &key), ERROR_SUCCESS);
    struct Case {
        const char* what;
        const char* name;
        bool withData;
        DWORD capacity;
        LONG result;
        DWORD sizeAfter;
        const char* bufferAfter;
    } cases[] = {
        {"fits exactly", "Title", true, 9, ERROR_SUCCESS, 9, "Quillmoor"},
        {"larger buffer", "TITLE", true, 20, ERROR_SUCCESS, 9, "Quillmoor"},
        {"one byte short", "Title", true, 8, ERROR_MORE_DATA, 9, ""},
        {"empty buffer", "Title", true, 0, ERROR_MORE_DATA, 9, ""},
        {"size query", "Title", false, 0, ERROR_SUCCESS, 9, ""},
        {"missing value", "Subtitle", true, 20, ERROR_FILE_NOT_FOUND, 20, ""},
    };
    // When the buffer is too small, the call reports the 9 bytes it needs and writes nothing; a
    // null data pointer is a size query that succeeds; for a missing value, size is left at the
    // caller's 20.
    for (const Case& c : cases) {
        // The buffer starts zeroed, so an expected "" means the call wrote nothing into it.
        char buffer[32] = {};
        DWORD size = c.capacity, type = 0;
        const LONG result = RegQueryValueExA(key, c.name, nullptr, &type,
                                             c.withData ? reinterpret_cast<BYTE*>(buffer) : nullptr, &size);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(size, c.sizeAfter) << c.what;
        EXPECT_STREQ(buffer, c.bufferAfter) << c.what << ": a refused buffer is left alone";
        // The type is reported even when the data is refused, as the small-buffer cases check.
        if (result != ERROR_FILE_NOT_FOUND) {
            EXPECT_EQ(type, REG_SZ) << c.what;
        }
    }
    BYTE buffer[4];
    // A data buffer without a size pointer is refused as an invalid parameter.
    EXPECT_EQ(RegQueryValueExA(key, "Title", nullptr, nullptr, buffer, nullptr), ERROR_INVALID_PARAMETER);
    // A key opened with KEY_READ cannot set values.
    EXPECT_EQ(RegSetValueExA(key, "Title", 0, REG_SZ, buffer, 1), ERROR_ACCESS_DENIED) << "opened for reading";
    RegCloseKey(key);
    // A second close of the same handle fails with ERROR_INVALID_HANDLE.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    // After all the refusals, the stored value is unchanged.
    EXPECT_EQ(Query(GAME_KEY, "Title"), "Quillmoor");
}

TEST_F(RegistryTest, SubkeysEnumerateInOrderAndBlockDeletingTheirParent) {
    // Creating Gamma\Deep also creates Gamma along the way.
    for (const char* path : {"SOFTWARE\\Game\\beta", "SOFTWARE\\Game\\Alpha", "SOFTWARE\\Game\\Gamma\\Deep"}) {
        RegCloseKey(Create(path));
    }
    HKEY game = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\game", 0, KEY_READ, &game), ERROR_SUCCESS);
    std::vector<std::string> names;
    char name[1024];
    // Indexes run up until the first failure; names come back sorted without regard to case,
    // "Alpha", "beta", "Gamma", each keeping the case it was created with.
    for (DWORD index = 0; RegEnumKeyA(game, index, name, sizeof name) == ERROR_SUCCESS; ++index) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "Gamma"}));
    EXPECT_EQ(RegEnumKeyA(game, 3, name, sizeof name), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegEnumKeyA(game, 0, name, 5), ERROR_MORE_DATA) << "\"Alpha\" needs 6 bytes";

    struct Case {
        const char* path;
        LONG result;
    } deletions[] = {
        {"SOFTWARE\\Game\\Gamma", ERROR_ACCESS_DENIED},  // still has a subkey
        {"SOFTWARE\\Game\\gamma\\DEEP", ERROR_SUCCESS},
        {"SOFTWARE\\Game\\Gamma", ERROR_SUCCESS},
        {"SOFTWARE\\Game\\Gamma", ERROR_FILE_NOT_FOUND},
        {"SOFTWARE\\Game", ERROR_ACCESS_DENIED},
    };
    // Gamma is refused while Deep exists; Deep is then deleted through a path in other case, then
    // Gamma, and a second delete finds nothing; Game is refused because Alpha and beta remain.
    for (const Case& c : deletions) EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, c.path), c.result) << c.path;

    // Beta already exists as "beta", so Create opens that key under the other spelling.
    HKEY beta = Create("SOFTWARE\\Game\\Beta");
    ASSERT_EQ(RegDeleteKeyA(game, "BETA"), ERROR_SUCCESS) << "relative to an open key";
    const BYTE one = 1;
    // A handle kept open on a deleted key is refused with ERROR_KEY_DELETED when it writes.
    EXPECT_EQ(RegSetValueExA(beta, "x", 0, REG_BINARY, &one, 1), ERROR_KEY_DELETED);
    RegCloseKey(beta);
    RegCloseKey(game);

    SetString(GAME_KEY, "Gone", "x");
    // KEY_WRITE is enough to delete values, and the value name matches without regard to case.
    HKEY key = Create(GAME_KEY, KEY_WRITE);
    EXPECT_EQ(RegDeleteValueA(key, "gone"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(key, "gone"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryTest, PathsWithDotsOrEmptyNamesAreRefused) {
    RegCloseKey(Create(GAME_KEY));
    struct Case {
        const char* path;
        LONG result;
    } cases[] = {
        {"SOFTWARE\\.", ERROR_BAD_PATHNAME},
        {"SOFTWARE\\..\\Other", ERROR_BAD_PATHNAME},
        {"..", ERROR_BAD_PATHNAME},
        {"SOFTWARE\\\\Company", ERROR_BAD_PATHNAME},
        {"\\SOFTWARE", ERROR_BAD_PATHNAME},
        {"SOFTWARE\\Company\\", ERROR_SUCCESS},  // one trailing separator is fine
        {"SOFTWARE\\.hidden", ERROR_SUCCESS},    // only whole "." and ".." names are special
    };
    // Each refused path fails the same way for create, open and delete; a path that is allowed
    // opens with the result create gave.
    for (const Case& c : cases) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, c.path, 0, "Key", 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  c.result)
            << c.path;
        RegCloseKey(key);
        const LONG openResult = RegOpenKeyExA(HKEY_CURRENT_USER, c.path, 0, KEY_READ, &key);
        EXPECT_EQ(openResult, c.result) << c.path;
        RegCloseKey(key);
        // Only whether delete refuses the path is compared, since deleting an allowed path can
        // fail for other reasons, such as Company still having Game below it.
        EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, c.path) == ERROR_BAD_PATHNAME, c.result == ERROR_BAD_PATHNAME)
            << c.path;
    }
}

TEST_F(RegistryTest, AnInterruptedWriteLeavesTheOldValueReadable) {
    SetString(GAME_KEY, "Level", "old");
    // A writer that stopped between writing its temporary file and renaming it.
    const std::string stray = StoreFile() + ".tmp-Ab12Cd";
    std::ofstream(stray) << "orvo-registry 1\nkey \"SOFTWARE\\Company\\Game\"\nvalue \"Level\" 1 6e";
    // Reads go by the store file alone and ignore the stray one.
    EXPECT_EQ(Query(GAME_KEY, "Level"), "old");

    SetString(GAME_KEY, "Level", "new");
    EXPECT_EQ(Query(GAME_KEY, "Level"), "new");
    // After a successful write, only the store file and its lock file remain in the folder.
    EXPECT_FALSE(std::filesystem::exists(stray)) << "the next writer clears what was left";
    for (const auto& entry : std::filesystem::directory_iterator(mRoot.Path())) {
        const std::string name = entry.path().filename();
        EXPECT_TRUE(name == "current_user.txt" || name == "current_user.txt.lock") << name;
    }
}

TEST_F(RegistryTest, CorruptStoresReadAsEmptyAndAreSetAsideOnWrite) {
    const std::string good =
        "orvo-registry 1\nkey \"\"\nkey \"SOFTWARE\\Company\\Game\"\nvalue \"Level\" 1 6f6c64\nend\n";
    const std::string cases[] = {
        "",                                                         // empty file
        "garbage\x01\x02",
        "orvo-registry 2\nend\n",                                   // unknown version
        good.substr(0, good.size() - 5),                            // cut before the end line
        "orvo-registry 1\nvalue \"Level\" 1 6f\nend\n",             // value before any key
        "orvo-registry 1\nkey \"A\"\nvalue \"Level\" 1 6f6\nend\n",  // odd hex
        "orvo-registry 1\nkey \"A\"\nvalue \"Level\" 99999999999 6f\nend\n",
        "orvo-registry 1\nkey \"A\\..\\B\"\nend\n",
        "orvo-registry 1\nkey \"A\\\\B\"\nend\n",
        "orvo-registry 1\nkey \"A%4\"\nend\n",                     // escape cut short
        "orvo-registry 1\nkey A\nend\n",                            // unquoted
        "orvo-registry 1\nend\nkey \"A\"\n",                        // text after the end
    };
    // Each text must read as missing and log "is corrupt"; the next write must then succeed and
    // move the text aside as ".corrupt".
    for (const std::string& text : cases) {
        // Binary mode with truncation writes the text, control bytes included, exactly as given
        // and replaces the previous store.
        std::ofstream(StoreFile(), std::ios::binary | std::ios::trunc) << text;
        DebugCapture capture;
        EXPECT_EQ(Query(GAME_KEY, "Level"), "<error 2>") << text;
        EXPECT_NE(capture.Output().find("is corrupt"), std::string::npos) << text;

        SetString(GAME_KEY, "Level", "fresh");
        EXPECT_EQ(Query(GAME_KEY, "Level"), "fresh") << text;
        EXPECT_EQ(ReadWholeFile(StoreFile() + ".corrupt"), text) << "the corrupt file is kept aside";
    }

    // Every cut of a good file is refused as a whole, never half read.
    std::ofstream(StoreFile(), std::ios::binary | std::ios::trunc) << good;
    // The whole good file does read, so every refusal below comes from cutting it.
    EXPECT_EQ(Query(GAME_KEY, "Level"), "old");
    // Every prefix is tried, from empty up to the one lacking the last two bytes.
    for (size_t length = 0; length + 1 < good.size(); ++length) {
        RegistryKey root;
        std::string error;
        EXPECT_FALSE(RegistryStore::Parse(good.substr(0, length), root, error)) << length;
        EXPECT_FALSE(error.empty());
        // A refused parse leaves the root empty, with no keys or values half added.
        EXPECT_TRUE(root.subkeys.empty() && root.values.empty()) << length;
    }
}

TEST_F(RegistryTest, EachCorruptFileIsKeptUpToTheLimit) {
    std::vector<std::string> texts;
    // Two rounds more than the limit, each writing a different damaged text, then a value whose
    // write sets that text aside.
    for (int round = 0; round < REGISTRY_MAX_CORRUPT_COPIES + 2; ++round) {
        texts.push_back("damaged store number " + std::to_string(round));
        std::ofstream(StoreFile(), std::ios::binary | std::ios::trunc) << texts.back();
        SetString(GAME_KEY, "Level", "fresh");
    }
    // The newest copy has the plain name, older ones count up; the oldest dropped off.
    for (int copy = 1; copy <= REGISTRY_MAX_CORRUPT_COPIES; ++copy) {
        // Copy 1 is ".corrupt" and copy n is ".corrupt.n". With a limit of 3 and 5 rounds,
        // ".corrupt" holds round 4, ".corrupt.2" round 3 and ".corrupt.3" round 2; rounds 0 and 1
        // are gone.
        const std::string name = StoreFile() + ".corrupt" + (copy == 1 ? "" : "." + std::to_string(copy));
        EXPECT_EQ(ReadWholeFile(name), texts[texts.size() - size_t(copy)]) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(StoreFile() + ".corrupt." + std::to_string(REGISTRY_MAX_CORRUPT_COPIES + 1)));
    EXPECT_EQ(Query(GAME_KEY, "Level"), "fresh");
}

TEST_F(RegistryTest, AnUnchangedHiveIsNotReadAgainOnEveryCall) {
    // A settled file (changed an hour ago) of many values.
    std::string text = "orvo-registry 1\nkey \"\"\nkey \"SOFTWARE\\Company\\Game\"\n";
    // Two thousand values make the file large, so a reload on every call would not go unseen.
    for (int i = 0; i < 2000; ++i) text += "value \"V" + std::to_string(i) + "\" 1 " + (i % 2 ? "31" : "30") + "\n";
    text += "value \"Level\" 1 6f6c64\nend\n";
    // Sets both the access and modification times to secondsAgo before now.
    const auto settle = [&](time_t secondsAgo) {
        const timespec times[2] = {{time(nullptr) - secondsAgo, 0}, {time(nullptr) - secondsAgo, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, StoreFile().c_str(), times, 0), 0);
    };
    std::ofstream(StoreFile(), std::ios::binary | std::ios::trunc) << text;
    settle(3600);

    // The difference in the process-wide load count covers only the calls below; one load is
    // allowed for the first read.
    const uint64_t before = RegistryStore::LoadCount();
    for (int call = 0; call < 20; ++call) EXPECT_EQ(Query(GAME_KEY, "Level"), "old");
    EXPECT_EQ(Query(GAME_KEY, "v1999"), "1");
    EXPECT_LE(RegistryStore::LoadCount() - before, 1u) << "each call read the file again";

    // Changed in place to the same size, even with the old modification time put back:
    // the change time still tells, and the new value is read.
    text.replace(text.rfind("6f6c64"), 6, "6e6577");
    std::ofstream(StoreFile(), std::ios::binary | std::ios::trunc) << text;
    settle(3600);
    EXPECT_EQ(Query(GAME_KEY, "Level"), "new");

    // A change that is too recent for the stamp to tell is read too.
    text.replace(text.rfind("6e6577"), 6, "6d6964");
    std::ofstream(StoreFile(), std::ios::binary | std::ios::trunc) << text;
    EXPECT_EQ(Query(GAME_KEY, "Level"), "mid");

    // A write through the calls keeps the tree: the next reads need no reload.
    settle(3600);
    SetString(GAME_KEY, "Level", "set");
    settle(3600);
    const uint64_t afterWrite = RegistryStore::LoadCount();
    for (int call = 0; call < 5; ++call) EXPECT_EQ(Query(GAME_KEY, "Level"), "set");
    // The write keeps the tree it changed, so at most one load follows it.
    EXPECT_LE(RegistryStore::LoadCount() - afterWrite, 1u);
}

TEST(RegistryStoreTest, NamesDifferingOnlyInCaseAreOneEntryAmongManySiblings) {
    std::string text = "orvo-registry 1\nkey \"\"\n";
    for (int i = 0; i < 3000; ++i) text += "key \"K" + std::to_string(i) + "\"\n";
    // "k7\Sub" adds a child under the existing K7, and the later "K7" line makes the values that
    // follow belong to K7; neither adds a sibling, so the count stays 3000.
    text += "key \"k7\\Sub\"\nkey \"K7\"\n";
    // Each value has type 4 and one byte, "00" to "09".
    for (int i = 0; i < 3000; ++i) text += "value \"N" + std::to_string(i) + "\" 4 0" + std::to_string(i % 10) + "\n";
    // "n5" repeats N5 in another case; the later line replaces that entry, so the count stays 3000
    // and N5 reads as type 3 with the byte 0xFF.
    text += "value \"n5\" 3 ff\nend\n";
    RegistryKey root;
    std::string error;
    ASSERT_TRUE(RegistryStore::Parse(text, root, error)) << error;
    EXPECT_EQ(root.subkeys.size(), 3000u);
    ASSERT_NE(root.FindSubkey("k7"), nullptr);
    EXPECT_EQ(root.FindSubkey("k7")->name, "K7");
    EXPECT_NE(root.FindSubkey("K7")->FindSubkey("SUB"), nullptr);
    RegistryKey& last = *root.FindSubkey("k7");  // the values follow its line
    EXPECT_EQ(last.values.size(), 3000u);
    const RegistryValue* five = last.FindValue("N5");
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->type, 3u);
    EXPECT_EQ(five->data, std::vector<uint8_t>{0xFF});

    // Removing keeps the others found; the order of keys stays case-insensitive.
    EXPECT_TRUE(last.RemoveValue("n0"));
    EXPECT_EQ(last.FindValue("N0"), nullptr);
    ASSERT_NE(last.FindValue("N2999"), nullptr);
    EXPECT_EQ(last.FindValue("n2999")->name, "N2999");
    EXPECT_TRUE(root.RemoveSubkey("k10"));
    EXPECT_EQ(root.FindSubkey("K10"), nullptr);
    // The order ignores case, so "a" comes before "K0"; compared byte by byte, 'K' (0x4B) is lower
    // than 'a' (0x61) and "a" would not be first.
    root.AddSubkey("a");
    EXPECT_EQ(root.subkeys.front()->name, "a");
    // The removed key is gone from the serialized text as well.
    EXPECT_EQ(RegistryStore::Serialize(root).find("key \"K10\""), std::string::npos);
}

TEST_F(RegistryTest, StoreFolderFollowsTheEnvironment) {
    const std::string savedConfig = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
    const std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", "/home/player", 1);
    struct Case {
        const char* registryRoot;
        const char* configHome;
        const char* folder;
    } cases[] = {
        {"/srv/reg", "/cfg", "/srv/reg"},
        {"", "/cfg", "/cfg/orvo-registry"},
        {"", "relative", "/home/player/.config/orvo-registry"},  // a relative setting is ignored
        {"", "", "/home/player/.config/orvo-registry"},
    };
    // A non-empty registry root variable wins; otherwise an absolute XDG_CONFIG_HOME gets the
    // store's subfolder; otherwise the folder goes under HOME's .config.
    for (const Case& c : cases) {
        setenv("ORVO_REGISTRY_ROOT", c.registryRoot, 1);
        setenv("XDG_CONFIG_HOME", c.configHome, 1);
        EXPECT_EQ(RegistryFolder(), c.folder) << c.registryRoot << " " << c.configHome;
    }
    setenv("HOME", savedHome.c_str(), 1);
    setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    // Points the store back at this test's own folder.
    setenv("ORVO_REGISTRY_ROOT", mRoot.Path().c_str(), 1);
}

TEST(RegistryStoreTest, DamagedTextIsRefusedOrReadConsistently) {
    RegistryKey root;
    // The Name value holds a space, a percent sign, a zero byte and a byte above 0x7F, all of
    // which must survive escaping.
    root.AddSubkey("SOFTWARE").AddSubkey("Game").SetValue("Name", REG_SZ, {'a', ' ', '%', 0x00, 0xC9});
    root.AddSubkey("SOFTWARE").AddSubkey("Game").SetValue("Count", REG_DWORD, {1, 0, 0, 0});
    root.AddSubkey("Other");
    const std::string good = RegistryStore::Serialize(root);
    uint32_t seed = 12345;
    // A fixed-seed linear congruential generator that drops its low 8 bits, so every run damages
    // the text in the same way.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int round = 0; round < 3000; ++round) {
        std::string damaged = good;
        // One to three hits per round: overwrite a byte, erase 1 to 4 bytes, or insert one of the
        // characters the format gives meaning to.
        for (uint32_t hits = 1 + next() % 3; hits > 0; --hits) {
            const size_t at = next() % damaged.size();
            switch (next() % 3) {
                case 0: damaged[at] = char(next()); break;
                case 1: damaged.erase(at, 1 + next() % 4); break;
                default: damaged.insert(at, 1, "\"%\\ \n0aZ"[next() % 8]); break;
            }
            // The text is never left empty, because the next hit takes a position modulo
            // damaged.size() and zero would be undefined.
            if (damaged.empty()) damaged = "x";
        }
        RegistryKey parsed;
        std::string error;
        // A refusal must give a reason; an accepted text must be stable, so serializing, parsing
        // again and serializing once more gives the same text.
        if (!RegistryStore::Parse(damaged, parsed, error)) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        // Whatever was accepted writes back to text that reads the same.
        const std::string again = RegistryStore::Serialize(parsed);
        RegistryKey reparsed;
        ASSERT_TRUE(RegistryStore::Parse(again, reparsed, error)) << error;
        EXPECT_EQ(RegistryStore::Serialize(reparsed), again);
    }
}

namespace {

// A store text with one key line and one value line under it.
std::string StoreText(const std::string& keyLine, const std::string& valueLine = "") {
    // The key "" line is the root, and the end line closes the file.
    return "orvo-registry 1\nkey \"\"\n" + keyLine + "\n" + (valueLine.empty() ? "" : valueLine + "\n") + "end\n";
}

// Builds depth names joined by backslashes, each made of nameLength copies of one letter, running
// a to z; Path(3, 2) is "aa\bb\cc".
std::string Path(size_t depth, size_t nameLength) {
    std::string path;
    for (size_t i = 0; i < depth; ++i) {
        if (i > 0) path += '\\';
        path += std::string(nameLength, char('a' + i % 26));
    }
    return path;
}

}  // namespace

// A corrupt file is reported with the line that broke the format, as a user would look
// for it in the file.
TEST(RegistryStoreTest, ParseErrorsNameTheLineAndWhy) {
    // Lines are counted from 1, starting with the header, and each message is compared as an exact
    // string.
    struct Case { std::string text, error; } cases[] = {
        {"", "not a registry store file (bad first line)"},
        {"orvo-registry 2\nend\n", "not a registry store file (bad first line)"},
        {"orvo-registry 1\nkey \"\"\n", "the file was cut short (no end line)"},
        {"orvo-registry 1\nvalue \"V\" 1 -\nend\n", "line 2: value before any key"},
        {"orvo-registry 1\nkey \"\"\nkey \"A\"\nvalue \"V\" 1 6f6\nend\n", "line 4: bad value line"},
        {"orvo-registry 1\nkey \"\"\nkey A\nend\n", "line 3: bad key line"},
        {"orvo-registry 1\nkey \"\"\nkey \"A\\\\B\"\nend\n", "line 3: bad key path"},
        {"orvo-registry 1\nkey \"\"\nkey \"A\"\nstray\nend\n", "line 4: unknown line"},
        {"orvo-registry 1\nkey \"\"\nend\nkey \"A\"\n", "line 4: text after the end line"},
        // Quotes: only the two around a field; a quote inside is written escaped.
        {StoreText("key \"A\"B\""), "line 3: bad key line"},
        {StoreText("key \"\"\""), "line 3: bad key line"},
        {StoreText("key \""), "line 3: bad key line"},
        {StoreText("key \"A"), "line 3: bad key line"},
        {StoreText("key A\""), "line 3: bad key line"},
        {StoreText("key \"A\" junk"), "line 3: bad key line"},
        {StoreText("key \"A\"", "value \"V\"W\" 1 -"), "line 4: bad value line"},
        {StoreText("key \"A\"", "value \" 1 -"), "line 4: bad value line"},
        {StoreText("key \"A\"", "value \"V\" 1 - junk"), "line 4: bad value line"},
    };
    for (const Case& c : cases) {
        RegistryKey root;
        std::string error;
        EXPECT_FALSE(RegistryStore::Parse(c.text, root, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// The same quotes read right when escaped, so the refusals above lose nothing a writer
// can store.
TEST(RegistryStoreTest, EscapedQuotesInNamesReadBack) {
    RegistryKey root;
    std::string error;
    // %22 stands for a quote inside a name; Serialize writes it back the same way.
    ASSERT_TRUE(RegistryStore::Parse(StoreText("key \"A%22B\"", "value \"%22V%22\" 1 -"), root, error)) << error;
    const std::string text = RegistryStore::Serialize(root);
    EXPECT_NE(text.find("key \"A%22B\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("value \"%22V%22\" 1 -\n"), std::string::npos) << text;
}

// Each limit of the file's names, depth, types and sizes, one step inside and one outside.
TEST(RegistryStoreTest, LimitsAreKeptOnBothSides) {
    const std::string longestName(REGISTRY_MAX_NAME, 'n');
    const std::string longestValueName(REGISTRY_MAX_VALUE_NAME, 'v');
    // Value data is hex, two characters per byte, so this text is exactly REGISTRY_MAX_VALUE_SIZE
    // bytes, and the appended "00" adds one more.
    const std::string largest(2 * REGISTRY_MAX_VALUE_SIZE, 'a');
    struct Case { const char* what; std::string text; std::string error; } cases[] = {
        {"longest key name", StoreText("key \"" + longestName + "\""), ""},
        {"key name one too long", StoreText("key \"" + longestName + "n\""), "line 3: bad key path"},
        {"deepest key", StoreText("key \"" + Path(REGISTRY_MAX_DEPTH, 1) + "\""), ""},
        {"one level too deep", StoreText("key \"" + Path(REGISTRY_MAX_DEPTH + 1, 1) + "\""), "line 3: bad key path"},
        // The deepest key with the longest names is a path the registry calls accept.
        {"deepest key of longest names", StoreText("key \"" + Path(REGISTRY_MAX_DEPTH, REGISTRY_MAX_NAME) + "\""), ""},
        {"longest value name", StoreText("key \"A\"", "value \"" + longestValueName + "\" 1 -"), ""},
        {"value name one too long", StoreText("key \"A\"", "value \"" + longestValueName + "v\" 1 -"),
         "line 4: bad value line"},
        {"largest type number", StoreText("key \"A\"", "value \"V\" 4294967295 -"), ""},
        {"type number one too large", StoreText("key \"A\"", "value \"V\" 4294967296 -"), "line 4: bad value line"},
        {"type number of eleven digits", StoreText("key \"A\"", "value \"V\" 04294967295 -"), "line 4: bad value line"},
        {"largest value", StoreText("key \"A\"", "value \"V\" 3 " + largest), ""},
        {"value one byte too large", StoreText("key \"A\"", "value \"V\" 3 " + largest + "00"), "line 4: bad value line"},
    };
    for (const Case& c : cases) {
        RegistryKey root;
        std::string error;
        // Parse succeeds exactly when no error is expected, and it leaves the error empty on
        // success.
        EXPECT_EQ(RegistryStore::Parse(c.text, root, error), c.error.empty()) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

// What Load reports tells a caller whether to set the file aside (corrupt) or leave it
// alone (unreadable); a missing file is a new, empty store, and so is one whose folder
// cannot exist because a regular file stands in its path.
TEST_F(RegistryTest, LoadTellsMissingUnreadableAndCorruptApart) {
    using Result = RegistryStore::LoadResult;
    // `make` sets up one path; the store's file is that path, or `below` it when set.
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        Result result;
        std::string error;
        // When below is empty, the store's file is the path that make set up.
        const char* below = "";
    } cases[] = {
        {"missing", [](const std::string&) {}, Result::Loaded, ""},
        {"under a regular file", [](const std::string& file) { std::ofstream{file} << "not a folder"; },
         Result::Loaded, "", "/sub/current_user.txt"},
        {"a folder", [](const std::string& file) { std::filesystem::create_directory(file); }, Result::Unreadable,
         "not a regular file"},
        {"empty", [](const std::string& file) { std::ofstream{file}; }, Result::Corrupt,
         "not a registry store file (bad first line)"},
        {"cut short",
         [](const std::string& file) { std::ofstream{file} << "orvo-registry 1\nkey \"\"\nkey \"A\"\n"; },
         Result::Corrupt, "the file was cut short (no end line)"},
        {"damaged line",
         [](const std::string& file) { std::ofstream{file} << "orvo-registry 1\nkey \"\"\nkey \"A\"\nvalue \"V\" x -\nend\n"; },
         Result::Corrupt, "line 4: bad value line"},
        {"too large",
         [](const std::string& file) { std::filesystem::resize_file((std::ofstream{file}, file), REGISTRY_MAX_FILE_SIZE + 1); },
         Result::Corrupt, "cannot read it whole (too large or a read error)"},
    };
    for (const Case& c : cases) {
        const std::string file = mRoot.File(std::string("store-") + c.what);
        c.make(file);
        RegistryStore store(file + c.below);
        EXPECT_EQ(store.Load(), c.result) << c.what;
        EXPECT_EQ(store.Error(), c.error) << c.what;
        // Whatever the result, the root is left empty.
        EXPECT_TRUE(store.Root().subkeys.empty() && store.Root().values.empty()) << c.what;
    }
    // Without the right to read it (root reads every file, so only checked for others).
    if (geteuid() != 0) {
        const std::string file = mRoot.File("store-locked");
        std::ofstream{file} << "orvo-registry 1\nend\n";
        // Mode 0 makes opening fail for a non-root user, which Load reports as unreadable, with
        // the system's text.
        chmod(file.c_str(), 0);
        RegistryStore store(file);
        EXPECT_EQ(store.Load(), RegistryStore::LoadResult::Unreadable);
        EXPECT_EQ(store.Error(), "cannot open: Permission denied");
    }
}

// Names at their limits through the registry calls: one step inside works, one outside is
// refused and never reaches an entry of the shorter name.
// A store folder that cannot exist because a regular file stands where a folder of its
// path must be: every call fails with its error and says why, and the file is untouched.
// Reading finds an empty store (the caller's defaults apply), not an unreadable one.
TEST_F(RegistryTest, AStoreUnderARegularFileFailsWithItsError) {
    const std::string plain = mRoot.Write("plain", "not a folder");
    // The root is tried at the file itself and one and two levels below it.
    for (const std::string& root : {plain, plain + "/sub", plain + "/sub/deeper"}) {
        SCOPED_TRACE(root);
        setenv("ORVO_REGISTRY_ROOT", root.c_str(), 1);
        DebugCapture capture;
        HKEY key = nullptr;
        // Create fails with ERROR_CANTWRITE, leaves key null and logs the folder it could not
        // make; open only finds nothing and logs no read failure, and the file is left unchanged.
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, GAME_KEY, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_CANTWRITE);
        EXPECT_EQ(key, nullptr);
        EXPECT_NE(capture.Output().find("cannot make the folder " + root), std::string::npos) << capture.Output();
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, GAME_KEY, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(capture.Output().find("cannot be read"), std::string::npos) << capture.Output();
        EXPECT_EQ(mRoot.Read("plain"), "not a folder");
    }
}

TEST_F(RegistryTest, NameLimitsOfTheRegistryCalls) {
    // The longest allowed name is accepted; one byte more gives ERROR_INVALID_PARAMETER for both
    // open and create.
    const std::string longest(REGISTRY_MAX_NAME, 'k');
    const std::string base = std::string(GAME_KEY) + "\\";
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (base + longest).c_str(), 0, "Key", 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, (base + longest + "k").c_str(), 0, KEY_READ, &key),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (base + longest + "k").c_str(), 0, "Key", 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_INVALID_PARAMETER);

    // The deepest key below the user's hive, and one level more.
    const std::string deepest = Path(REGISTRY_MAX_DEPTH, 1);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, deepest.c_str(), 0, "Key", 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (deepest + "\\x").c_str(), 0, "Key", 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, deepest.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    // A store holding the deepest key must still parse within its own limits, so no corrupt copy
    // is made.
    EXPECT_FALSE(std::filesystem::exists(StoreFile() + ".corrupt"));

    const std::string longestValue(REGISTRY_MAX_VALUE_NAME, 'v');
    SetString(GAME_KEY, longestValue.c_str(), "kept");
    EXPECT_EQ(Query(GAME_KEY, longestValue.c_str()), "kept");
    const std::string tooLong = longestValue + "v";
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, GAME_KEY, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    const BYTE data[] = {'x'};
    EXPECT_EQ(RegSetValueExA(key, tooLong.c_str(), 0, REG_SZ, data, 1), ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
    // The over-long name is not stored under any name, and the longest name's value is unchanged.
    EXPECT_NE(Query(GAME_KEY, tooLong.c_str()), "kept");
    EXPECT_EQ(Query(GAME_KEY, longestValue.c_str()), "kept");
}

// Names match without regard to case for letters only: 'Z' and 'z' are one name, while
// the bytes next to the letters ('@', '[', '`', '{') stay apart.
TEST_F(RegistryTest, OnlyLettersFoldWhenNamesAreMatched) {
    struct Case { const char* stored; const char* asked; bool same; } cases[] = {
        {"Az", "aZ", true}, {"z", "Z", true}, {"a", "A", true},
        {"[", "{", false}, {"@", "`", false}, {"Z", "[", false}, {"z", "{", false},
    };
    for (const Case& c : cases) {
        // &c - cases is the case's index, which gives each case its own key so that the names of
        // one case cannot collide with another's.
        const std::string path = std::string(GAME_KEY) + "\\Case" + std::to_string(&c - cases);
        SetString(path.c_str(), c.stored, "v");
        // 'Z' (0x5A) and '[' (0x5B), like 'z' (0x7A) and '{' (0x7B), sit next to each other and
        // differ in case the same way letters do by bit 0x20; folding by that bit alone would
        // merge them.
        EXPECT_EQ(Query(path.c_str(), c.asked) == "v", c.same) << c.stored << " / " << c.asked;
        const std::string askedKey = path + "\\" + c.asked;
        RegCloseKey(Create((path + "\\" + c.stored).c_str()));
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, askedKey.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS, c.same)
            << c.stored << " / " << c.asked;
        RegCloseKey(key);
    }
}

// A settings folder another user owns or may write to could hold settings planted for
// this user: the program runs with the defaults, saves nothing there, and says so once.
TEST_F(RegistryTest, AStoreFolderOfAnotherUserOrWritableByOthersIsNeitherReadNorWritten) {
    constexpr uid_t OTHER_USER = 65534;
    struct Case {
        mode_t mode;
        bool otherOwner;
        const char* why;  // empty when the folder is used; "@" stands for the folder
    } cases[] = {
        {0700, false, ""},
        {0755, false, ""},  // others may read and enter, not write
        {0750, false, ""},
        {0770, false, "the folder @ is open to other users (mode 0770)"},
        {0720, false, "the folder @ is open to other users (mode 0720)"},
        {0702, false, "the folder @ is open to other users (mode 0702)"},
        {01777, false, "the folder @ is open to other users (mode 1777)"},
        {0700, true, "the folder @ belongs to user 65534"},
    };
    const std::string planted =
        "orvo-registry 1\nkey \"\"\nkey \"SOFTWARE\"\nkey \"SOFTWARE\\Company\"\nkey \"SOFTWARE\\Company\\Game\"\n"
        "value \"Level\" 1 706c616e746564\nend\n";
    int index = 0;
    for (const Case& c : cases) {
        const std::string folder = mRoot.File("store" + std::to_string(index++));
        SCOPED_TRACE(folder);
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        // The planted file is written while the folder is still 0700, so it can be created in
        // every case.
        std::ofstream(folder + "/current_user.txt") << planted;
        ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
        // Giving the folder away needs privilege; without it, the other-owner case is skipped.
        if (c.otherOwner && chown(folder.c_str(), OTHER_USER, OTHER_USER) != 0) continue;  // not root: no other owner
        ScopedEnv env;
        env.Set("ORVO_REGISTRY_ROOT", folder);
        DebugCapture capture;
        std::string why = c.why;
        if (why.empty()) {
            EXPECT_EQ(Query(GAME_KEY, "Level"), "planted");
            SetString(GAME_KEY, "Level", "saved");
            EXPECT_EQ(Query(GAME_KEY, "Level"), "saved");
            EXPECT_EQ(capture.Output(), "");
            continue;
        }
        // The "@" in the expected reason is replaced with this case's folder path.
        why.replace(why.find('@'), 1, folder);
        // Two rounds of reads and creates, so the exact output checked below shows the reason is
        // logged only once.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(Query(GAME_KEY, "Level"), "<error " + std::to_string(ERROR_FILE_NOT_FOUND) + ">");
            HKEY key = nullptr;
            // Create in a refused folder fails with ERROR_ACCESS_DENIED and hands back no key.
            EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, GAME_KEY, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                      KEY_ALL_ACCESS, nullptr, &key, nullptr),
                      ERROR_ACCESS_DENIED);
            EXPECT_EQ(key, nullptr);
        }
        EXPECT_EQ(capture.Output(), "Settings are neither read nor saved, the defaults apply: " + why + "\n");
        // The planted file is unchanged and no lock file was made beside it.
        EXPECT_EQ(ReadWholeFile(folder + "/current_user.txt"), planted);
        EXPECT_FALSE(std::filesystem::exists(folder + "/current_user.txt.lock")) << "nothing is made in the folder";
    }
}

// A link in the settings folder's place is followed only when it is the user's own.
TEST_F(RegistryTest, ALinkInTheStoreFoldersPlaceMustBeTheUsersOwn) {
    const std::string target = mRoot.File("target");
    const std::string link = mRoot.File("link");
    ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
    // The link is made by the test and so belongs to the user, and the store follows it to target.
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ScopedEnv env;
    env.Set("ORVO_REGISTRY_ROOT", link);
    SetString(GAME_KEY, "Level", "through the link");
    EXPECT_EQ(Query(GAME_KEY, "Level"), "through the link");
    EXPECT_TRUE(std::filesystem::exists(target + "/current_user.txt"));

    const std::string otherLink = mRoot.File("other-link");
    ASSERT_EQ(symlink(target.c_str(), otherLink.c_str()), 0);
    // lchown changes the owner of the link itself; when the system does not allow that, the rest
    // of the test is skipped.
    if (lchown(otherLink.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "files cannot be given away here";
    env.Set("ORVO_REGISTRY_ROOT", otherLink);
    DebugCapture capture;
    EXPECT_EQ(Query(GAME_KEY, "Level"), "<error " + std::to_string(ERROR_FILE_NOT_FOUND) + ">");
    // The message names the link and its owner, not the folder it points to.
    EXPECT_EQ(capture.Output(), "Settings are neither read nor saved, the defaults apply: the link " + otherLink +
                                    " belongs to user 65534\n");
}
