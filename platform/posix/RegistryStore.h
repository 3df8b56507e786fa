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
#include <vector>

namespace win32 {

struct RegistryValue {
    std::string name;
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

struct RegistryKey {
    std::string name;
    std::vector<RegistryValue> values;
    std::vector<std::unique_ptr<RegistryKey>> subkeys;  // in case-insensitive name order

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

class RegistryStore {
public:
    enum class LoadResult { Loaded, Corrupt, Unreadable };

    explicit RegistryStore(std::string filePath) : mFilePath(std::move(filePath)) {}
    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    // Takes the hive's lock ("<file>.lock") for a read-modify-write, held until the
    // store object goes away, so writers in several processes do not lose changes.
    bool LockForUpdate();

    // A missing file is an empty hive. On Corrupt or Unreadable the hive is empty
    // and Error() says why.
    LoadResult Load();
    // Writes a temporary file beside the store, syncs it, and renames it over the
    // store (mode 0600), so a crash leaves either the old file or the new one.
    bool Save();
    // Renames a corrupt file out of the way ("<file>.corrupt") so a new one can start.
    bool SetCorruptFileAside();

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
    RegistryKey mRoot;
    std::string mError;
};

}  // namespace win32
