// Library.h - libraries loaded by name. No shared object is ever loaded: a name
// resolves to a built-in pseudo-module whose exports are our own functions.
// A module is present only when some part of the layer (or a test) registered it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/Win32Types.h"

namespace win32 {

// An exported function; the caller casts it to the function's real type.
using FARPROC = void (*)();

template <typename F>
FARPROC ToFarProc(F* function) {
    return reinterpret_cast<FARPROC>(function);
}

struct ModuleExport {
    std::string name;
    FARPROC proc;
};

// Names are compared without regard to case, on the part after the last '\' or '/',
// with ".dll" supplied when the name has no extension ("IMAGEHLP" = "imagehlp.dll").
HMODULE LoadLibraryA(LPCSTR fileName);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);
// Null gives the program's own module; otherwise a module that is loaded, or null.
HMODULE GetModuleHandleA(LPCSTR moduleName);
// The registered name of a loaded pseudo-module, empty for any other handle.
std::string ModuleNameOf(HMODULE module);

// Makes a pseudo-module available under a name, replacing one of the same name.
// Handles of a replaced or unregistered module stop working.
void RegisterModule(const std::string& name, std::vector<ModuleExport> exports);
bool UnregisterModule(const std::string& name);

// Registers a module from a namespace-scope object in the file that implements it.
struct ModuleRegistration {
    ModuleRegistration(const std::string& name, std::vector<ModuleExport> exports) {
        RegisterModule(name, std::move(exports));
    }
};

}  // namespace win32
