// RegistryStore.h - one registry hive kept in one text file, read and written whole.
//
// File format (bytes, lines end with '\n'):
//   orvo-registry 1
//   key "<path>"                       a key; its path from the hive's root, names joined by '\'
//   value "<name>" <type> <hex|->      a value of the key above: type in decimal, data as hex
//                                      byte pairs ("-" for no data)
//   end                                the last line; a file without it was cut short
// Inside quotes, bytes 0x21..0x7E other than '"' and '%' stand for themselves and any
// other byte is written %XX. Keys are listed parents first; "key """ is the root.
// A file that breaks any rule is corrupt as a whole: nothing of it is used.
#pragma once

#include "platform/Backend.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace win32 {

struct RegistryValue {
    std::string name;
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

// Lookups go through maps keyed by the case-folded name, so reading a file of n entries
// takes time in proportion to n, however many siblings share a key.
struct RegistryKey {
    std::string name;
    std::vector<RegistryValue> values;
    std::vector<std::unique_ptr<RegistryKey>> subkeys;  // in case-insensitive name order
    std::unordered_map<std::string, size_t> valueIndex;        // folded name to its place in values
    std::unordered_map<std::string, RegistryKey*> subkeyIndex;  // folded name to the subkey

    RegistryKey* FindSubkey(const std::string& keyName) const;
    RegistryKey& AddSubkey(const std::string& keyName);  // the existing one if present
    bool RemoveSubkey(const std::string& keyName);
    RegistryValue* FindValue(const std::string& valueName);
    void SetValue(const std::string& valueName, uint32_t type, std::vector<uint8_t> data);
    bool RemoveValue(const std::string& valueName);
};

// Limits that keep one file's reading bounded; Windows has similar ones.
constexpr size_t REGISTRY_MAX_NAME = 255;
constexpr size_t REGISTRY_MAX_VALUE_NAME = 16383;
constexpr size_t REGISTRY_MAX_DEPTH = 512;
constexpr size_t REGISTRY_MAX_VALUE_SIZE = 1u << 20;
constexpr size_t REGISTRY_MAX_FILE_SIZE = 64u << 20;
// Copies of corrupt files kept beside the store; a further one drops the oldest.
constexpr int REGISTRY_MAX_CORRUPT_COPIES = 5;

// What identifies one version of the store's file without reading it.
struct FileStamp {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;

    bool operator==(const FileStamp&) const = default;
};

class RegistryStore {
public:
    // Untrusted: the store's folder is not the user's own or other users may write to it,
    // so what it holds may have been planted; nothing of it is read.
    enum class LoadResult { Loaded, Corrupt, Unreadable, Untrusted };

    explicit RegistryStore(std::string filePath) : mFilePath(std::move(filePath)) {}
    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    // Takes the hive's lock ("<file>.lock") for a read-modify-write, held until the
    // store object goes away, so writers in several processes do not lose changes.
    // Makes the folder (owner-only) when missing; fails with FolderUntrusted() when the
    // folder is not one Load would read.
    bool LockForUpdate();
    bool FolderUntrusted() const { return mFolderUntrusted; }

    // A missing file is an empty hive. On Corrupt, Unreadable or Untrusted the hive is
    // empty and Error() says why.
    LoadResult Load();
    // The stamp of the file Load read (exists false for a missing file).
    const FileStamp& LoadedStamp() const { return mLoadedStamp; }
    // The file's stamp now; false when it cannot be looked at.
    bool CurrentStamp(FileStamp& out) const;
    // True when the file changed too recently for its stamp to tell a later change in
    // place: timestamps are coarser than the time a write takes.
    static bool StampIsRecent(const FileStamp& stamp);
    // How many times any store has read and parsed its file; tests count reloads.
    static uint64_t LoadCount();
    // Writes a temporary file beside the store, syncs it, and renames it over the
    // store (mode 0600), so a crash leaves either the old file or the new one.
    bool Save();
    // Renames a corrupt file out of the way so a new one can start: it becomes
    // "<file>.corrupt", earlier copies "<file>.corrupt.2" and up, REGISTRY_MAX_CORRUPT_COPIES
    // kept in all.
    // The name it went to, or "" when the rename failed.
    std::string SetCorruptFileAside();

    RegistryKey& Root() { return mRoot; }
    const std::string& Error() const { return mError; }
    const std::string& FilePath() const { return mFilePath; }

    static std::string Serialize(const RegistryKey& root);
    // Fills root from text; false with a message when the text breaks the format.
    static bool Parse(const std::string& text, RegistryKey& root, std::string& error);

private:
    void RemoveStaleTemporaries(const std::string& folder);

    std::string mFilePath;
    int mLockFd = -1;
    bool mFolderUntrusted = false;
    FileStamp mLoadedStamp;
    RegistryKey mRoot;
    std::string mError;
};

}  // namespace win32
