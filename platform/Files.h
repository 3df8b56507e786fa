// Files.h - files and folders as the Windows calls see them, over POSIX.
// Every path passes through ToNativePath at this boundary: '\' becomes '/', "C:" or a
// leading '/' makes it absolute, and a name that does not exist exactly is looked up
// without regard to case, as Windows would find it. A "file" is a regular file only.
#pragma once

#include <cstdio>
#include <string>

#include "platform/Threads.h"
#include "platform/Time.h"
#include "platform/Win32Types.h"

namespace win32 {

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x00000100;
// Marks a symbolic link, so a walk over a folder tree can leave its target alone.
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
constexpr DWORD FILE_SHARE_DELETE = 0x00000004;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;

// The translation every call below applies to its path arguments.
std::string ToNativePath(const std::string& windowsPath);

// fopen through the translation. Only regular files open: a folder, a device or a
// pipe gives null with errno set (EISDIR for a folder).
FILE* OpenFile(const char* windowsPath, const char* mode);

// Case-insensitive match with '*' and '?'; a pattern ending in ".*" also matches a
// name without that extension ("*.*" matches "README"), as Windows does.
bool WildcardMatch(const std::string& pattern, const std::string& name);

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES attributes);
// Removes an empty folder; a symbolic link to a folder is removed itself.
BOOL RemoveDirectoryA(LPCSTR path);
// Removes a file (or a symbolic link, never its target); folders are refused.
BOOL DeleteFileA(LPCSTR path);
DWORD GetFileAttributesA(LPCSTR path);

// Lists the entries of one folder that match the name part of the pattern, in
// case-insensitive name order ("." and ".." first when they match); a name without
// wildcards finds that one entry. Only folders and regular files are listed.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA findData);
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA findData);
BOOL FindClose(HANDLE find);

// Opens a regular file for reading or writing; share modes are not enforced.
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES attributes,
                   DWORD disposition, DWORD flags, HANDLE templateFile);
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
// Closes a handle from CreateFileA, CreateMutexA or CreateEventA.
BOOL CloseHandle(HANDLE handle);

// A named mutex that tells a second process of the same name apart: the name is a lock
// on a file in a folder only the user can enter (the runtime folder, else one in the
// user's cache folder). When another process holds it, the handle still comes back and
// the last error is ERROR_ALREADY_EXISTS. When that folder or file is not the user's own
// or is open to other users, or a link stands in the file's place, the result is null
// with ERROR_ACCESS_DENIED and a line in the debug output. Only naming is supported.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);

// The common application-data folder (CSIDL_COMMON_APPDATA): $XDG_DATA_HOME, or
// ~/.local/share. Also served by the "shell32.dll" pseudo-module.
constexpr int CSIDL_COMMON_APPDATA = 0x0023;
HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path);

// Both return the length without the terminating zero, or the size needed
// (with it) when the buffer is too small. The folder is given in native form.
DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR path);

// Null names the program (/proc/self/exe); a pseudo-module gives its name. A name
// that does not fit is cut, ended with a zero, and the result is the buffer size.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

}  // namespace win32
