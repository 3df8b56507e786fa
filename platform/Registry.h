// Registry.h - the Windows registry calls over a per-user file store (RegistryStore).
// Names of keys and values compare without regard to case and keep the case they
// were created with. Every call reads the store afresh, so two processes see each
// other's changes; every change rewrites its hive's file atomically.
#pragma once

#include <string>

#include "platform/Win32Types.h"

namespace win32 {

using PHKEY = HKEY*;

// The predefined roots, with the values Windows gives them.
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(uintptr_t(intptr_t(int32_t(0x80000001u))));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(uintptr_t(intptr_t(int32_t(0x80000002u))));

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_READ = 0x00020019;
constexpr REGSAM KEY_WRITE = 0x00020006;
constexpr REGSAM KEY_EXECUTE = 0x00020019;
constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

// Volatile keys are kept like the others.
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_OPTION_VOLATILE = 1;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Key paths are names joined by '\' (one trailing '\' is allowed). An empty name
// or a "." or ".." component gives ERROR_BAD_PATHNAME.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPCSTR keyClass, DWORD options,
                     REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result, DWORD* disposition);
LONG RegCloseKey(HKEY key);

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size);
// With null data the size is reported. A buffer smaller than the value gives
// ERROR_MORE_DATA with the size needed, and the buffer is left alone.
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* size);
LONG RegDeleteValueA(HKEY key, LPCSTR valueName);
// Fails with ERROR_ACCESS_DENIED while the key has subkeys.
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey);
// Subkeys in case-insensitive name order; nameSize counts the terminating zero.
LONG RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameSize);

// The folder of the store: $ORVO_REGISTRY_ROOT when set, otherwise
// $XDG_CONFIG_HOME (default ~/.config) followed by "/orvo-registry". A folder that is not
// the user's own or that other users may write to is neither read nor written: keys read
// as missing, changes fail with ERROR_ACCESS_DENIED, and the debug output says so once.
std::string RegistryFolder();

}  // namespace win32
