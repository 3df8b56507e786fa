// Library.cpp - the table of pseudo-modules and their reference counts.
#include "platform/Library.h"

#include <memory>
#include <mutex>

#include "platform/Threads.h"
#include "platform/music/AudioLibraryExports.h"
#include "platform/openjpeg/J2kCodec.h"
#include "platform/posix/CaseFold.h"

namespace win32 {
namespace {

struct Module {
    std::string name;      // as registered
    std::string matchKey;  // lower case, with an extension
    std::vector<ModuleExport> exports;
    int loadCount = 0;
};

// Slot 0 is never used (a null handle) and slot 1 is the program itself; slots are
// never reused, so a handle of a removed module stays invalid.
constexpr uintptr_t PROGRAM_MODULE = 1;
constexpr uintptr_t FIRST_MODULE_SLOT = 2;

struct ModuleTable {
    std::mutex mutex;
    std::vector<std::unique_ptr<Module>> slots{FIRST_MODULE_SLOT};
};

ModuleTable& Table() {
    static ModuleTable table;
    return table;
}

std::string MatchKey(const std::string& fileName) {
    const size_t slash = fileName.find_last_of("\\/");
    std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    for (char& c : base) c = LowerAscii(c);
    if (!base.empty() && base.back() == '.') {
        base.pop_back();  // a trailing dot means "no extension"
    } else if (base.find('.') == std::string::npos) {
        base += ".dll";
    }
    return base;
}

// Callers hold the table's lock.
uintptr_t FindSlot(const std::string& key) {
    ModuleTable& table = Table();
    for (uintptr_t i = FIRST_MODULE_SLOT; i < table.slots.size(); ++i) {
        if (table.slots[i] && table.slots[i]->matchKey == key) return i;
    }
    return 0;
}

Module* LoadedModule(HMODULE handle) {
    const uintptr_t index = IndexFromHandle(handle);
    ModuleTable& table = Table();
    if (index < FIRST_MODULE_SLOT || index >= table.slots.size()) return nullptr;
    Module* module = table.slots[index].get();
    return (module != nullptr && module->loadCount > 0) ? module : nullptr;
}

// Callers hold the table's lock.
void AddModule(const std::string& name, std::vector<ModuleExport> exports) {
    ModuleTable& table = Table();
    const std::string key = MatchKey(name);
    const uintptr_t old = FindSlot(key);
    if (old != 0) table.slots[old].reset();
    auto module = std::make_unique<Module>();
    module->name = name;
    module->matchKey = key;
    module->exports = std::move(exports);
    table.slots.push_back(std::move(module));
}

// The libraries of our own that programs load by name, present from the loader's first
// use on, as if their files lay beside the program: every entry point registers them
// before it acts, so a module a test registers or removes afterwards replaces them.
void RegisterBuiltInModules() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::lock_guard<std::mutex> lock(Table().mutex);
        AddModule("j2k-codec.dll", J2kCodecExports());
        AddModule("bass.dll", BassLibraryExports());
        AddModule("fmod.dll", FModLibraryExports());
    });
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR fileName) {
    RegisterBuiltInModules();
    if (fileName == nullptr || *fileName == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(Table().mutex);
    const uintptr_t slot = FindSlot(MatchKey(fileName));
    if (slot == 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    Table().slots[slot]->loadCount += 1;
    return HandleFromIndex<HMODULE>(slot);
}

FARPROC GetProcAddress(HMODULE handle, LPCSTR procName) {
    // Values below 0x10000 are export ordinals, which no pseudo-module has.
    if (reinterpret_cast<uintptr_t>(procName) < 0x10000) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(Table().mutex);
    const Module* module = LoadedModule(handle);
    if (module == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    for (const ModuleExport& entry : module->exports) {
        if (entry.name == procName) return entry.proc;
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

BOOL FreeLibrary(HMODULE handle) {
    std::lock_guard<std::mutex> lock(Table().mutex);
    Module* module = LoadedModule(handle);
    if (module == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    module->loadCount -= 1;
    return TRUE;
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    if (moduleName == nullptr) return HandleFromIndex<HMODULE>(PROGRAM_MODULE);
    RegisterBuiltInModules();
    std::lock_guard<std::mutex> lock(Table().mutex);
    const uintptr_t slot = FindSlot(MatchKey(moduleName));
    if (slot == 0 || Table().slots[slot]->loadCount == 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return HandleFromIndex<HMODULE>(slot);
}

std::string ModuleNameOf(HMODULE handle) {
    std::lock_guard<std::mutex> lock(Table().mutex);
    const Module* module = LoadedModule(handle);
    return module != nullptr ? module->name : std::string();
}

void RegisterModule(const std::string& name, std::vector<ModuleExport> exports) {
    RegisterBuiltInModules();
    std::lock_guard<std::mutex> lock(Table().mutex);
    AddModule(name, std::move(exports));
}

bool UnregisterModule(const std::string& name) {
    RegisterBuiltInModules();
    std::lock_guard<std::mutex> lock(Table().mutex);
    const uintptr_t slot = FindSlot(MatchKey(name));
    if (slot == 0) return false;
    Table().slots[slot].reset();
    return true;
}

}  // namespace win32
