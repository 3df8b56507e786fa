// OrvoAppBaseRegistry.cpp - typed access to the application's registry key and the
// framework's saved settings.
#include <cstring>

#include "framework/app/DemoCommand.h"
#include "framework/app/OrvoAppBase.h"
#include "framework/core/Common.h"
#include "platform/Registry.h"

namespace Orvo {
namespace {

// ReadRegistryString asks for at most this many bytes into a zeroed buffer one byte larger, so its
// last byte is always zero.
constexpr uint32_t kStringReadLimit = 1023;
// The buffer size handed to RegEnumKeyA for each subkey name.
constexpr uint32_t kSubKeyNameSize = 1024;

// The application's key: "SOFTWARE\" and the registry key without one trailing slash.
std::string AppKeyPath(const std::string& registryKey) { return "SOFTWARE\\" + StripTrailingSlash(registryKey); }

// Splits "Sub\Key\Value" into the key path below the application key and the value name.
void SplitValueName(const std::string& registryKey, const std::string& name, std::string* keyPath,
                    std::string* valueName) {
    *keyPath = AppKeyPath(registryKey);
    // The last backslash splits the key from the value name. For example, a registry key "Game"
    // and the name "Scores\Best" give the key path "SOFTWARE\Game\Scores" and the value "Best". A
    // name with no backslash is a value directly in the application key.
    const size_t slash = name.rfind('\\');
    if (slash == std::string::npos) {
        *valueName = name;
        return;
    }
    // Everything before the last backslash becomes the key path, so "A\B\C" names value "C" in key
    // "A\B".
    keyPath->append("\\").append(name, 0, slash);
    *valueName = name.substr(slash + 1);
}

}  // namespace

// With no registry key nothing is written and nothing is recorded. While a demo plays, ReplayedBit
// supplies the outcome and no live write happens. Otherwise the live outcome is recorded as a
// result bit so playback reproduces it.
bool OrvoAppBase::WriteRegistryValue(const std::string& name, uint32_t type, const uint8_t* data, uint32_t length) {
    if (mRegistryKey.empty()) return false;
    // A played-back demo stops consulting its stream once the user closed the window;
    // writes then pretend to succeed without touching anything.
    bool replayed = false;
    if (mDemoSession.ReplayedBit(DEMO_REGISTRY_WRITE, "mDemoCmdNum == DEMO_REGISTRY_WRITE", true, &replayed)) {
        return replayed;
    }
    const bool stored = StoreRegistryValue(name, type, data, length);
    RecordDemoResultBit(DEMO_REGISTRY_WRITE, stored);
    return stored;
}

// Opens the key for writing under HKEY_CURRENT_USER. If the open fails, the key is created, along
// with any missing parent keys. The write fails only when creation fails or the value cannot be
// set.
bool OrvoAppBase::StoreRegistryValue(const std::string& name, uint32_t type, const uint8_t* data, uint32_t length) {
    std::string keyPath, valueName;
    SplitValueName(mRegistryKey, name, &keyPath, &valueName);
    win32::HKEY key = nullptr;
    if (win32::RegOpenKeyExA(win32::HKEY_CURRENT_USER, keyPath.c_str(), 0, win32::KEY_WRITE, &key) !=
        win32::ERROR_SUCCESS) {
        win32::DWORD disposition = 0;
        if (win32::RegCreateKeyExA(win32::HKEY_CURRENT_USER, keyPath.c_str(), 0, "Key", win32::REG_OPTION_NON_VOLATILE,
                                   win32::KEY_ALL_ACCESS, nullptr, &key, &disposition) != win32::ERROR_SUCCESS) {
            return false;
        }
    }
    // A value that could not be stored is reported as a failure.
    const bool stored =
        win32::RegSetValueExA(key, valueName.c_str(), 0, type, data, length) == win32::ERROR_SUCCESS;
    // The key is closed on every path that opened or created it.
    win32::RegCloseKey(key);
    return stored;
}

// Takes the next recorded result bit from the demo session. The text names the check that the
// recorded command number must pass.
bool OrvoAppBase::TakeDemoResultBit(int code, const char* codeCheckText) {
    return mDemoSession.ReplayResultBit(code, codeCheckText);
}

void OrvoAppBase::RecordDemoResultBit(int code, bool success) { mDemoSession.RecordResultBit(code, success); }

bool OrvoAppBase::WriteRegistryString(const std::string& name, const std::string& value) {
    return WriteRegistryValue(name, win32::REG_SZ, reinterpret_cast<const uint8_t*>(value.data()),
                              uint32_t(value.size()));
}

// The value is stored little-endian, byte by byte, as REG_DWORD expects. For example, 0x01020304
// becomes 04 03 02 01, and -1 becomes FF FF FF FF. ReadRegistryInt reverses this.
bool OrvoAppBase::WriteRegistryInt(const std::string& name, int value) {
    uint8_t bytes[4];
    const uint32_t bits = uint32_t(value);
    for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(bits >> (8 * i));
    return WriteRegistryValue(name, win32::REG_DWORD, bytes, 4);
}

// Stored as a DWORD of 1 or 0. ReadRegistryBool reads any nonzero value as true.
bool OrvoAppBase::WriteRegistryBool(const std::string& name, bool value) { return WriteRegistryInt(name, value ? 1 : 0); }

bool OrvoAppBase::WriteRegistryBinary(const std::string& name, const void* data, int length) {
    // Data is required only when length is positive, so a zero length with null data writes an
    // empty binary value.
    if (length < 0 || (length > 0 && !data)) return false;
    return WriteRegistryValue(name, win32::REG_BINARY, static_cast<const uint8_t*>(data), uint32_t(length));
}

// On entry, *length is the caller's buffer capacity; on success it becomes the size read. *type
// and *length are changed only on success. Playback either refuses the read after the window
// closed or takes it from the stream.
bool OrvoAppBase::ReadRegistryValueFrom(const std::string& name, uint32_t* type, uint8_t* data, uint32_t* length,
                                        win32::HKEY root) {
    if (mRegistryKey.empty()) return false;
    switch (mDemoSession.SourceOfResult()) {
    case DemoResultSource::AfterClose: return false;
    case DemoResultSource::Stream: return ReplayRegistryRead(type, data, length);
    case DemoResultSource::Live: break;
    }
    std::string keyPath, valueName;
    SplitValueName(mRegistryKey, name, &keyPath, &valueName);
    win32::HKEY key = nullptr;
    win32::DWORD valueType = 0;
    // If the value is larger than this capacity, RegQueryValueExA does not succeed, and the read
    // counts as not found.
    win32::DWORD size = *length;
    bool found = win32::RegOpenKeyExA(root, keyPath.c_str(), 0, win32::KEY_READ, &key) == win32::ERROR_SUCCESS;
    if (found) {
        found = win32::RegQueryValueExA(key, valueName.c_str(), nullptr, &valueType, data, &size) == win32::ERROR_SUCCESS;
        win32::RegCloseKey(key);
    }
    // The found bit is recorded before the payload, in the same order that ReplayRegistryRead
    // takes them: the bit, the type, the size, then the bytes.
    RecordDemoResultBit(DEMO_REGISTRY_READ, found);
    if (!found) return false;
    if (mRecordingDemo) {
        mDemoBuffer.PutLong(int32_t(valueType));
        mDemoBuffer.PutLong(int32_t(size));
        for (uint32_t i = 0; i < size; ++i) mDemoBuffer.PutByte(data != nullptr ? data[i] : 0);
    }
    *type = valueType;
    *length = size;
    return true;
}

bool OrvoAppBase::ReplayRegistryRead(uint32_t* type, uint8_t* data, uint32_t* length) {
    // A true bit must be followed by at least 64 bits for the recorded type and length.
    if (!TakeDemoResultBit(DEMO_REGISTRY_READ, "mDemoCmdNum == DEMO_REGISTRY_READ") || !DemoBitsRemain(64)) {
        return false;
    }
    *type = uint32_t(mDemoBuffer.TakeLong());
    const int32_t recordedLength = mDemoBuffer.TakeLong();
    // A length beyond what the stream still holds is corrupt: playback of the stream ends.
    if (recordedLength < 0 || !DemoBitsRemain(int64_t(recordedLength) * 8)) return false;
    const uint32_t capacity = *length;
    *length = uint32_t(recordedLength);
    // Bytes that do not fit the caller's buffer are passed over and the read fails.
    if (data == nullptr || uint32_t(recordedLength) > capacity) {
        // Skipping the bytes keeps the read position on the next recorded item.
        mDemoBuffer.mReadBitPos += recordedLength * 8;
        return false;
    }
    // *length already holds the recorded length, so the caller sees exactly the bytes copied.
    for (int32_t i = 0; i < recordedLength; ++i) data[i] = mDemoBuffer.TakeByte();
    return true;
}

bool OrvoAppBase::ReadRegistryValue(const std::string& name, uint32_t* type, uint8_t* data, uint32_t* length) {
    return ReadRegistryValueFrom(name, type, data, length, win32::HKEY_CURRENT_USER);
}

bool OrvoAppBase::ReadRegistryString(const std::string& name, std::string* value) {
    // strnlen stops at the first zero within the bytes read. For example, "abc" stored with its
    // terminator (size 4) yields "abc".
    char buffer[kStringReadLimit + 1] = {};
    uint32_t type = 0;
    uint32_t length = kStringReadLimit;
    if (!ReadRegistryValue(name, &type, reinterpret_cast<uint8_t*>(buffer), &length)) return false;
    // The type must match. A successful read of a value of another type still fails, and *value is
    // left unchanged.
    if (type != win32::REG_SZ) return false;
    *value = std::string(buffer, strnlen(buffer, length));
    return true;
}

bool OrvoAppBase::ReadRegistryInt(const std::string& name, int* value) {
    uint8_t bytes[4] = {};
    uint32_t type = 0;
    uint32_t length = 4;
    if (!ReadRegistryValue(name, &type, bytes, &length)) return false;
    // Only a 4-byte REG_DWORD is accepted. On any mismatch *value keeps its previous contents.
    if (type != win32::REG_DWORD || length != 4) return false;
    *value = int(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
    return true;
}

bool OrvoAppBase::ReadRegistryBool(const std::string& name, bool* value) {
    int number = 0;
    if (!ReadRegistryInt(name, &number)) return false;
    *value = number != 0;
    return true;
}

bool OrvoAppBase::ReadRegistryBinary(const std::string& name, void* data, int* length) {
    // *length is the buffer capacity on entry and the byte count on success. It is untouched on
    // failure.
    if (!length || *length < 0) return false;
    uint32_t type = 0;
    uint32_t size = uint32_t(*length);
    if (!ReadRegistryValue(name, &type, static_cast<uint8_t*>(data), &size)) return false;
    if (type != win32::REG_BINARY) return false;
    *length = int(size);
    return true;
}

// This follows the same replay-or-record pattern as WriteRegistryValue. The key path is formed
// under the application key.
bool OrvoAppBase::EraseRegistryKey(const std::string& keyName) {
    if (mRegistryKey.empty()) return false;
    bool replayed = false;
    if (mDemoSession.ReplayedBit(DEMO_REGISTRY_ERASE, "mDemoCmdNum == DEMO_REGISTRY_ERASE", true, &replayed)) {
        return replayed;
    }
    const std::string path = AppKeyPath(mRegistryKey) + "\\" + keyName;
    const bool erased = win32::RegDeleteKeyA(win32::HKEY_CURRENT_USER, path.c_str()) == win32::ERROR_SUCCESS;
    RecordDemoResultBit(DEMO_REGISTRY_ERASE, erased);
    return erased;
}

// Unlike the other registry calls, this one does not go through the demo session and records
// nothing. A missing key or value fails silently.
void OrvoAppBase::EraseRegistryValue(const std::string& name) {
    if (mRegistryKey.empty()) return;
    std::string keyPath, valueName;
    SplitValueName(mRegistryKey, name, &keyPath, &valueName);
    win32::HKEY key = nullptr;
    if (win32::RegOpenKeyExA(win32::HKEY_CURRENT_USER, keyPath.c_str(), 0, win32::KEY_WRITE, &key) !=
        win32::ERROR_SUCCESS) {
        return;
    }
    win32::RegDeleteValueA(key, valueName.c_str());
    win32::RegCloseKey(key);
}

bool OrvoAppBase::GetRegistrySubKeys(const std::string& keyName, std::vector<std::string>* subKeys) {
    // Clearing first means every failure path returns an empty list.
    subKeys->clear();
    if (mRegistryKey.empty()) return false;
    switch (mDemoSession.SourceOfResult()) {
    // After the window closed, playback reports success with no subkeys, whereas a read in the
    // same state fails.
    case DemoResultSource::AfterClose: return true;
    case DemoResultSource::Stream: return ReplayRegistrySubKeys(subKeys);
    case DemoResultSource::Live: break;
    }
    const std::string path = AppKeyPath(mRegistryKey) + "\\" + StripTrailingSlash(keyName);
    win32::HKEY key = nullptr;
    if (win32::RegOpenKeyExA(win32::HKEY_CURRENT_USER, path.c_str(), 0, win32::KEY_READ, &key) !=
        win32::ERROR_SUCCESS) {
        RecordDemoResultBit(DEMO_REGISTRY_GETSUBKEYS, false);
        return false;
    }
    char name[kSubKeyNameSize];
    // Enumeration goes by index until RegEnumKeyA stops succeeding, which happens at the end of
    // the list.
    for (win32::DWORD index = 0; win32::RegEnumKeyA(key, index, name, kSubKeyNameSize) == win32::ERROR_SUCCESS;
         ++index) {
        subKeys->push_back(std::string(name, strnlen(name, kSubKeyNameSize)));
    }
    win32::RegCloseKey(key);
    // The result bit comes before the count and names, matching the order that
    // ReplayRegistrySubKeys takes them.
    RecordDemoResultBit(DEMO_REGISTRY_GETSUBKEYS, true);
    if (mRecordingDemo) {
        mDemoBuffer.PutLong(int32_t(subKeys->size()));
        for (const std::string& subKey : *subKeys) mDemoBuffer.PutString(subKey);
    }
    return true;
}

bool OrvoAppBase::ReplayRegistrySubKeys(std::vector<std::string>* subKeys) {
    // A true bit must be followed by at least 32 bits for the count.
    if (!TakeDemoResultBit(DEMO_REGISTRY_GETSUBKEYS, "mDemoCmdNum == DEMO_REGISTRY_GETSUBKEYS") ||
        !DemoBitsRemain(32)) {
        return false;
    }
    const int32_t count = mDemoBuffer.TakeLong();
    // Every name takes at least its 16-bit length: a larger count is corrupt.
    if (count < 0 || !DemoBitsRemain(int64_t(count) * 16)) return false;
    for (int32_t i = 0; i < count; ++i) subKeys->push_back(mDemoBuffer.TakeString());
    return true;
}

void OrvoAppBase::SaveSettingsToRegistry() {
    if (mRegistryKey.empty()) return;
    // Volumes are saved as whole percents, truncated. For example, 0.755 is saved as 75 and read
    // back as 0.75.
    WriteRegistryInt("MusicVolume", int(mMusicVolume * 100));
    WriteRegistryInt("SfxVolume", int(mSfxVolume * 100));
    // Mutes that only come from losing the focus are not remembered.
    WriteRegistryInt("Muted", mMuteCount - mAutoMuteCount > 0 ? 1 : 0);
    // 0 means windowed and 1 means full screen. LoadSettingsFromRegistry reads only 0 as windowed.
    WriteRegistryInt("ScreenMode", mWindowedWanted ? 0 : 1);
    WriteRegistryInt("PreferredX", mPreferredX);
    WriteRegistryInt("PreferredY", mPreferredY);
    WriteRegistryInt("CustomCursors", mCustomCursors ? 1 : 0);
    // A saved 0 marks a normal exit. LoadSettingsFromRegistry turns it into
    // mLastShutdownWasGraceful.
    WriteRegistryInt("InProgress", 0);
    WriteRegistryBool("WaitForVSync", mWaitForVSync);
}

void OrvoAppBase::LoadSettingsFromRegistry() {
    // The RegistryKey string property, when present, replaces the key; otherwise the current key
    // is kept.
    mSettingsRead = true;
    mRegistryKey = GetStringProperty("RegistryKey", mRegistryKey);
    if (mRegistryKey.empty()) return;
    int value = 0;
    // Each setting changes only when a 4-byte DWORD is read, so missing values keep their current
    // state.
    if (ReadRegistryInt("MusicVolume", &value)) mMusicVolume = value / 100.0;
    if (ReadRegistryInt("SfxVolume", &value)) mSfxVolume = value / 100.0;
    // The saved 0 or 1 becomes the mute count directly.
    if (ReadRegistryInt("Muted", &value)) mMuteCount = value;
    if (ReadRegistryInt("ScreenMode", &value)) mWindowedWanted = value == 0;
    if (ReadRegistryInt("PreferredX", &value)) mPreferredX = value;
    if (ReadRegistryInt("PreferredY", &value)) mPreferredY = value;
    if (ReadRegistryInt("CustomCursors", &value)) UseCustomCursors(value != 0);
    bool flag = false;
    if (ReadRegistryBool("WaitForVSync", &flag)) mWaitForVSync = flag;
    // On a first run no value exists, so mLastShutdownWasGraceful keeps its prior value.
    if (ReadRegistryInt("InProgress", &value)) mLastShutdownWasGraceful = value == 0;
    // Set until a normal exit saves 0: a 1 found at the next start means this run crashed.
    if (!IsScreenSaverMode()) WriteRegistryInt("InProgress", 1);
}

}  // namespace Orvo
