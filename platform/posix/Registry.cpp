// Registry.cpp - the registry calls: key handles as table numbers over RegistryStore.
#include "platform/Registry.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/posix/RegistryStore.h"

namespace win32 {
namespace {

enum class Hive { CurrentUser, LocalMachine };

struct OpenKey {
    Hive hive;
    std::vector<std::string> path;  // names as stored
    REGSAM access;
};

struct KeyTable {
    std::mutex mutex;  // also serialises every call, file work included
    std::map<uintptr_t, OpenKey> keys;
    uintptr_t nextNumber = 1;
    std::string refusedFolder;  // why the store's folder was last refused, as reported
};

KeyTable& Keys() {
    static KeyTable table;
    return table;
}

// Callers hold the table's lock.
bool LookUp(HKEY handle, OpenKey& out) {
    if (handle == HKEY_CURRENT_USER || handle == HKEY_LOCAL_MACHINE) {
        out = OpenKey{handle == HKEY_CURRENT_USER ? Hive::CurrentUser : Hive::LocalMachine, {}, KEY_ALL_ACCESS};
        return true;
    }
    auto it = Keys().keys.find(IndexFromHandle(handle));
    if (it == Keys().keys.end()) return false;
    out = it->second;
    return true;
}

HKEY AddKey(OpenKey key) {
    const uintptr_t number = Keys().nextNumber++;
    Keys().keys.emplace(number, std::move(key));
    return HandleFromIndex<HKEY>(number);
}

std::string HivePath(Hive hive) {
    return RegistryFolder() + (hive == Hive::CurrentUser ? "/current_user.txt" : "/local_machine.txt");
}

// Splits a subkey path into names; null or "" is the key itself.
LONG SplitKeyPath(LPCSTR subKey, std::vector<std::string>& names) {
    names.clear();
    if (subKey == nullptr || *subKey == '\0') return ERROR_SUCCESS;
    std::string path = subKey;
    if (path.back() == '\\') path.pop_back();
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('\\', start);
        std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (name.empty() || name == "." || name == "..") return ERROR_BAD_PATHNAME;
        if (name.size() > REGISTRY_MAX_NAME) return ERROR_INVALID_PARAMETER;
        names.push_back(std::move(name));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return names.size() > REGISTRY_MAX_DEPTH ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
}

// The key at a path, matching names without regard to case; null when missing.
RegistryKey* Walk(RegistryKey& root, const std::vector<std::string>& path,
                  std::vector<std::string>* storedNames = nullptr) {
    RegistryKey* key = &root;
    if (storedNames != nullptr) storedNames->clear();
    for (const std::string& name : path) {
        key = key->FindSubkey(name);
        if (key == nullptr) return nullptr;
        if (storedNames != nullptr) storedNames->push_back(key->name);
    }
    return key;
}

// Says once per folder that its settings are neither read nor saved. Callers hold the
// table's lock.
void ReportUntrusted(const RegistryStore& store) {
    const std::string& why = store.Error();
    if (Keys().refusedFolder == why) return;
    Keys().refusedFolder = why;
    OutputDebugStringA(("Settings are neither read nor saved, the defaults apply: " + why + "\n").c_str());
}

// The tree of each hive as last read or written, with the stamp of the file it matches,
// so calls on an unchanged hive do not read it again. Used under the table's lock.
struct HiveCache {
    std::string path;
    bool valid = false;
    FileStamp stamp;
    RegistryKey root;
};

// One per hive, for the file's path of the moment: the store's folder follows the
// environment.
HiveCache& CacheOf(Hive hive) {
    static HiveCache caches[2];
    HiveCache& cache = caches[hive == Hive::CurrentUser ? 0 : 1];
    const std::string path = HivePath(hive);
    if (cache.path != path) cache = HiveCache{path, false, {}, {}};
    return cache;
}

// True when the cached tree still matches the file: same stamp, and not changed so
// recently that a change in place could have kept the stamp.
bool CacheMatches(const HiveCache& cache, const RegistryStore& store) {
    FileStamp now;
    return cache.valid && store.CurrentStamp(now) && now == cache.stamp && !RegistryStore::StampIsRecent(now);
}

void Remember(HiveCache& cache, RegistryKey&& root, const FileStamp& stamp) {
    cache.root = std::move(root);
    cache.stamp = stamp;
    cache.valid = true;
}

// The hive's tree for reading. A corrupt file reads as an empty hive (not cached, so it
// is looked at again).
LONG ReadHive(Hive hive, RegistryKey*& root) {
    HiveCache& cache = CacheOf(hive);
    RegistryStore store(HivePath(hive));
    root = &cache.root;
    if (CacheMatches(cache, store)) return ERROR_SUCCESS;
    cache.valid = false;
    switch (store.Load()) {
        case RegistryStore::LoadResult::Loaded:
            Remember(cache, std::move(store.Root()), store.LoadedStamp());
            return ERROR_SUCCESS;
        case RegistryStore::LoadResult::Corrupt:
            OutputDebugStringA(("Registry store " + store.FilePath() + " is corrupt (" + store.Error() +
                                "); it reads as empty\n").c_str());
            cache.root = RegistryKey();
            return ERROR_SUCCESS;
        case RegistryStore::LoadResult::Untrusted:
            ReportUntrusted(store);
            cache.root = RegistryKey();
            return ERROR_SUCCESS;
        case RegistryStore::LoadResult::Unreadable: break;
    }
    OutputDebugStringA(("Registry store " + store.FilePath() + " cannot be read (" + store.Error() + ")\n").c_str());
    return ERROR_CANTREAD;
}

// Fills the locked store's tree from the cache when it matches the file, else from the
// file; a corrupt file is set aside and the hive starts empty.
LONG LoadForUpdate(RegistryStore& store, HiveCache& cache) {
    if (CacheMatches(cache, store)) {
        store.Root() = std::move(cache.root);
        cache.valid = false;
        return ERROR_SUCCESS;
    }
    cache.valid = false;
    switch (store.Load()) {
        case RegistryStore::LoadResult::Loaded: return ERROR_SUCCESS;
        case RegistryStore::LoadResult::Corrupt: {
            // Kept for inspection; the settings start afresh rather than never saving again.
            const std::string error = store.Error();
            const std::string aside = store.SetCorruptFileAside();
            OutputDebugStringA(("Registry store " + store.FilePath() + " is corrupt (" + error + "); it is moved to " +
                                (aside.empty() ? std::string("nowhere (the rename failed)") : aside) + "\n").c_str());
            return ERROR_SUCCESS;
        }
        case RegistryStore::LoadResult::Untrusted:
            ReportUntrusted(store);
            return ERROR_ACCESS_DENIED;
        case RegistryStore::LoadResult::Unreadable: break;
    }
    OutputDebugStringA(("Registry store " + store.FilePath() + " cannot be read (" + store.Error() + ")\n").c_str());
    return ERROR_CANTREAD;
}

// Read-modify-write of a hive under its lock. `change` returns a result and sets
// `changed` when the hive must be written back.
template <typename Change>
LONG UpdateHive(Hive hive, Change change) {
    RegistryStore store(HivePath(hive));
    if (!store.LockForUpdate()) {
        if (store.FolderUntrusted()) {
            ReportUntrusted(store);
            return ERROR_ACCESS_DENIED;
        }
        OutputDebugStringA(("Registry store " + store.FilePath() + ": " + store.Error() + "\n").c_str());
        return ERROR_CANTWRITE;
    }
    HiveCache& cache = CacheOf(hive);
    if (const LONG error = LoadForUpdate(store, cache)) return error;
    bool changed = false;
    const LONG result = change(store.Root(), changed);
    // A failed change may have left the tree half changed: the file is read again next time.
    if (result != ERROR_SUCCESS) return result;
    if (changed && !store.Save()) {
        OutputDebugStringA(("Registry store " + store.FilePath() + ": " + store.Error() + "\n").c_str());
        return ERROR_CANTWRITE;
    }
    FileStamp stamp;
    if (store.CurrentStamp(stamp)) Remember(cache, std::move(store.Root()), stamp);
    return ERROR_SUCCESS;
}

bool Allows(const OpenKey& key, REGSAM needed) { return (key.access & needed) == needed; }

// The open key behind a handle, for a call that needs the given rights. Callers hold the
// table's lock.
LONG CheckedKey(HKEY handle, REGSAM needed, OpenKey& out) {
    if (!LookUp(handle, out)) return ERROR_INVALID_HANDLE;
    return Allows(out, needed) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// The key a subkey path starts from and the path's names. Callers hold the table's lock.
LONG PathBelow(HKEY handle, LPCSTR subKey, OpenKey& base, std::vector<std::string>& names) {
    if (!LookUp(handle, base)) return ERROR_INVALID_HANDLE;
    return SplitKeyPath(subKey, names);
}

// Reads an open key's hive and hands `use` the key as it is stored now.
template <typename Use>
LONG ReadKey(const OpenKey& open, Use use) {
    RegistryKey* root = nullptr;
    if (const LONG error = ReadHive(open.hive, root)) return error;
    RegistryKey* target = Walk(*root, open.path);
    if (target == nullptr) return ERROR_KEY_DELETED;
    return use(*target);
}

// Read-modify-write of an open key: `change` gets the stored key and sets `changed` when
// the hive must be written back.
template <typename Change>
LONG UpdateKey(const OpenKey& open, Change change) {
    return UpdateHive(open.hive, [&](RegistryKey& root, bool& changed) {
        RegistryKey* target = Walk(root, open.path);
        if (target == nullptr) return ERROR_KEY_DELETED;
        return change(*target, changed);
    });
}

}  // namespace

std::string RegistryFolder() {
    const char* root = std::getenv("ORVO_REGISTRY_ROOT");
    if (root != nullptr && *root != '\0') return root;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') return std::string(config) + "/orvo-registry";
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : "/tmp";
    }
    return std::string(home) + "/.config/orvo-registry";
}

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard<std::mutex> lock(Keys().mutex);
    OpenKey base;
    std::vector<std::string> names;
    if (const LONG error = PathBelow(key, subKey, base, names)) return error;
    std::vector<std::string> path = base.path;
    path.insert(path.end(), names.begin(), names.end());

    RegistryKey* root = nullptr;
    if (const LONG error = ReadHive(base.hive, root)) return error;
    std::vector<std::string> stored;
    if (Walk(*root, path, &stored) == nullptr) return ERROR_FILE_NOT_FOUND;
    *result = AddKey(OpenKey{base.hive, std::move(stored), access});
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPCSTR, DWORD, REGSAM access,
                     LPSECURITY_ATTRIBUTES, PHKEY result, DWORD* disposition) {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard<std::mutex> lock(Keys().mutex);
    OpenKey base;
    std::vector<std::string> names;
    if (const LONG error = PathBelow(key, subKey, base, names)) return error;
    if (base.path.size() + names.size() > REGISTRY_MAX_DEPTH) return ERROR_INVALID_PARAMETER;

    std::vector<std::string> stored;
    bool created = false;
    const LONG status = UpdateHive(base.hive, [&](RegistryKey& root, bool& changed) {
        RegistryKey* current = Walk(root, base.path, &stored);
        if (current == nullptr) return ERROR_KEY_DELETED;
        for (const std::string& name : names) {
            RegistryKey* next = current->FindSubkey(name);
            if (next == nullptr) {
                if (!Allows(base, KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
                next = &current->AddSubkey(name);
                created = true;
            }
            stored.push_back(next->name);
            current = next;
        }
        changed = created;
        return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS) return status;
    *result = AddKey(OpenKey{base.hive, std::move(stored), access});
    if (disposition != nullptr) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
    std::lock_guard<std::mutex> lock(Keys().mutex);
    return Keys().keys.erase(IndexFromHandle(key)) == 1 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
    const std::string name = valueName != nullptr ? valueName : "";
    if (name.size() > REGISTRY_MAX_VALUE_NAME || size > REGISTRY_MAX_VALUE_SIZE) return ERROR_INVALID_PARAMETER;
    if (data == nullptr && size != 0) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(Keys().mutex);
    OpenKey open;
    if (const LONG error = CheckedKey(key, KEY_SET_VALUE, open)) return error;
    return UpdateKey(open, [&](RegistryKey& target, bool& changed) {
        target.SetValue(name, type, std::vector<uint8_t>(data, data + size));
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
    if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(Keys().mutex);
    OpenKey open;
    if (const LONG error = CheckedKey(key, KEY_QUERY_VALUE, open)) return error;
    return ReadKey(open, [&](RegistryKey& target) {
        const RegistryValue* value = target.FindValue(valueName != nullptr ? valueName : "");
        if (value == nullptr) return ERROR_FILE_NOT_FOUND;
        if (type != nullptr) *type = value->type;
        const DWORD needed = DWORD(value->data.size());
        if (data == nullptr) {
            if (size != nullptr) *size = needed;
            return ERROR_SUCCESS;
        }
        const DWORD capacity = *size;
        *size = needed;
        if (capacity < needed) return ERROR_MORE_DATA;
        if (needed != 0) std::memcpy(data, value->data.data(), needed);
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName) {
    const std::string name = valueName != nullptr ? valueName : "";
    std::lock_guard<std::mutex> lock(Keys().mutex);
    OpenKey open;
    if (const LONG error = CheckedKey(key, KEY_SET_VALUE, open)) return error;
    return UpdateKey(open, [&](RegistryKey& target, bool& changed) {
        if (!target.RemoveValue(name)) return ERROR_FILE_NOT_FOUND;
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey) {
    std::vector<std::string> names;
    if (subKey == nullptr || *subKey == '\0') return ERROR_INVALID_PARAMETER;
    if (const LONG error = SplitKeyPath(subKey, names)) return error;
    std::lock_guard<std::mutex> lock(Keys().mutex);
    OpenKey open;
    if (!LookUp(key, open)) return ERROR_INVALID_HANDLE;
    std::vector<std::string> parentPath = open.path;
    parentPath.insert(parentPath.end(), names.begin(), names.end() - 1);
    return UpdateHive(open.hive, [&](RegistryKey& root, bool& changed) {
        RegistryKey* parent = Walk(root, parentPath);
        const RegistryKey* target = parent != nullptr ? parent->FindSubkey(names.back()) : nullptr;
        if (target == nullptr) return ERROR_FILE_NOT_FOUND;
        if (!target->subkeys.empty()) return ERROR_ACCESS_DENIED;
        parent->RemoveSubkey(names.back());
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameSize) {
    if (name == nullptr) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(Keys().mutex);
    OpenKey open;
    if (const LONG error = CheckedKey(key, KEY_ENUMERATE_SUB_KEYS, open)) return error;
    return ReadKey(open, [&](RegistryKey& target) {
        if (index >= target.subkeys.size()) return ERROR_NO_MORE_ITEMS;
        const std::string& found = target.subkeys[index]->name;
        if (found.size() + 1 > nameSize) return ERROR_MORE_DATA;
        std::memcpy(name, found.c_str(), found.size() + 1);
        return ERROR_SUCCESS;
    });
}

}  // namespace win32
