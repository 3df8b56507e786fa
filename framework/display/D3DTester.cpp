// D3DTester.cpp - the self-test's set-up and cached verdict: video memory, adapter and
// card lists, the small Direct3D scene, and the registry record passed through demos.
#include "framework/display/D3DTester.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/core/Common.h"
#include "framework/core/DemoResultTap.h"
#include "framework/display/DisplayHost.h"
#include "framework/display/DxErrorName.h"
#include "framework/display/PixelFormat.h"
#include "platform/ComRef.h"
#include "platform/Files.h"
#include "platform/Gdi.h"
#include "platform/Library.h"
#include "platform/SystemInfo.h"
#include "platform/Time.h"

namespace Orvo {

using namespace win32;

// CreateScene clears this when only A4R4G4B4 is available; it must be set before TestTextureDesc
// builds the surfaces and before any piece is uploaded.
bool gTestTexturesA8R8G8B8 = true;

namespace {

// A stored record with any other version is ignored, and the hardware is tested again.
constexpr DWORD RECORD_VERSION = 2;
constexpr int TEST_TARGET_SIDE = 100;
constexpr int TEST_TEXTURE_SIDE = 64;
constexpr size_t CARD_LINE_LIMIT = 4000;
constexpr DWORD TEXT_VALUE_LIMIT = 4096;

HRESULT TextureFormatCallback(DDPIXELFORMAT* format, void* context) {
    *static_cast<int*>(context) |= GetDDPixelFormatType(format);
    return D3DENUMRET_OK;
}

// Direct3D 8 would name the adapter; this platform has no d3d8.dll, so the caller falls
// back to DirectDraw's own identifier.
bool GetD3D8AdapterIdentifier(GUID*, std::string*, std::string*) {
    // False is returned whether or not the library loads, so the caller always takes the
    // DirectDraw identifier.
    HMODULE library = LoadLibraryA("d3d8.dll");
    if (library == nullptr) return false;
    FreeLibrary(library);
    return false;
}

bool ReadDword(HKEY key, const char* name, DWORD* value) {
    DWORD type = 0;
    DWORD size = sizeof(DWORD);
    // A value counts only if it exists, is REG_DWORD and is exactly 4 bytes; anything else makes
    // the cached record invalid.
    return RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
           type == REG_DWORD && size == sizeof(DWORD);
}

bool ReadText(HKEY key, const char* name, std::string* value) {
    char buffer[TEXT_VALUE_LIMIT] = {};
    DWORD type = 0;
    // One byte is held back so a terminator can always be written.
    DWORD size = sizeof(buffer) - 1;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS) {
        return false;
    }
    // The terminator goes at the returned size, clamped to the last slot, so a value stored
    // without its own terminator still ends inside the buffer.
    buffer[std::min<DWORD>(size, sizeof(buffer) - 1)] = '\0';
    *value = buffer;
    return true;
}

void WriteDword(HKEY key, const char* name, DWORD value) {
    // Write failures are ignored; the worst case is a record that fails to match next time.
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

void WriteText(HKEY key, const char* name, const std::string& value) {
    // The size includes the terminator, as REG_SZ data expects.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
}

DDSURFACEDESC2 TestTextureDesc() {
    // Both test textures come from this description: a 64 x 64 managed texture whose masks match
    // the packing of CopyToTexture32 or CopyToTexture16.
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.dwWidth = desc.dwHeight = TEST_TEXTURE_SIDE;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    desc.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
    DDPIXELFORMAT& format = desc.ddpfPixelFormat;
    format.dwSize = sizeof(format);
    format.dwFlags = DDPF_RGB | DDPF_ALPHAPIXELS;
    if (gTestTexturesA8R8G8B8) {
        format.dwRGBBitCount = 32;
        format.dwRGBAlphaBitMask = 0xFF000000;
        format.dwRBitMask = 0x00FF0000;
        format.dwGBitMask = 0x0000FF00;
        format.dwBBitMask = 0x000000FF;
    } else {
        format.dwRGBBitCount = 16;
        format.dwRGBAlphaBitMask = 0xF000;
        format.dwRBitMask = 0x0F00;
        format.dwGBitMask = 0x00F0;
        format.dwBBitMask = 0x000F;
    }
    return desc;
}

}  // namespace

D3DTester::D3DTester() = default;

D3DTester::~D3DTester() { ReleaseObjects(); }

void D3DTester::SetVidMemoryThresholds(int minMB, int recMB) {
    // The thresholds are in megabytes and are part of the cache key, so changing either one forces
    // a new test.
    mMinVidMemory = minMB;
    mRecVidMemory = recMB;
}

void D3DTester::RunTest(HWND window, IDirectDraw7* dd) {
    DisplayHost* host = DisplayHost::Current();
    DemoResultTap* demo = host != nullptr ? host->GetDemoResultTap() : nullptr;
    // While a demo replays, nothing is tested and the registry is untouched; the verdict comes
    // from the demo through the syncs below, which keep the same order when recording.
    if (demo == nullptr || !demo->IsReplaying()) {
        mNeedSave = false;
        if (Setup(window, dd)) {
            // RunTests' result is not needed: mNeedSave was set during set-up, so the verdict it
            // leaves is saved just below.
            RunTests();
        } else if (!mNeedSave) {
            // A valid cached record, or a set-up that failed before reaching the cache:
            // the results are new only when no verdict was ever stored.
            DWORD type = 0;
            mNewResults = mRegKey == nullptr ||
                          RegQueryValueExA(mRegKey, "FailureReason", nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS;
            // Failures met before the cache was read, such as too little video memory, are saved
            // too.
            mNeedSave = true;
        }
        if (mNeedSave) SaveResults();
        // The DirectX objects and the key are released after every run; only the verdict strings
        // and flags remain.
        ReleaseObjects();
    }
    if (demo != nullptr) {
        demo->SyncString(mFailureReason);
        demo->SyncString(mWarning);
        demo->SyncBool(mNewResults);
    }
}

bool D3DTester::Setup(HWND window, IDirectDraw7* dd) {
    // Releasing first keeps a repeated Setup from leaking the previous objects and key.
    ReleaseObjects();
    mDriverYear = 0;
    DisplayHost* host = DisplayHost::Current();
    const std::string appKey = host != nullptr ? host->GetRegistryKey() : std::string();
    // Without an application key there is no record to read or write.
    if (!appKey.empty()) {
        const std::string path = "SOFTWARE\\" + StripTrailingSlash(appKey) + "\\Test3D";
        DWORD disposition = 0;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, "", REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            &mRegKey, &disposition) != ERROR_SUCCESS) {
            // Without a key, the test still runs but reads and writes no record.
            mRegKey = nullptr;
        }
    }
    try {
        return SetupObjects(window, dd);
    } catch (const TestException& exception) {
        // Every failed DirectX call inside throws through CheckDXError, and its message becomes
        // the failure reason.
        return Fail(exception.mMessage);
    }
}

bool D3DTester::SetupObjects(HWND window, IDirectDraw7* dd) {
    if (dd != nullptr) {
        // The extra reference balances ReleaseObjects, which releases mDD whether it was passed in
        // or created here.
        dd->AddRef();
        mDD = dd;
    } else {
        auto create = gDDrawModule != nullptr ? reinterpret_cast<LPDIRECTDRAWCREATEEX>(
                                                    GetProcAddress(gDDrawModule, "DirectDrawCreateEx"))
                                              : nullptr;
        // A missing module or export fails plainly, without an exception.
        if (create == nullptr) return Fail("No DirectDrawCreateEx");
        void* made = nullptr;
        CheckDXError(create(nullptr, &made, IID_IDirectDraw7, nullptr), "DirectDrawCreateEx");
        mDD = static_cast<IDirectDraw7*>(made);
    }
    // The identity must come before the cache read, which is keyed on the display GUID.
    ReadAdapterIdentity();
    std::string memoryWarning;
    // Memory is checked before the cache, so too little memory fails even when a passing record is
    // stored.
    if (!CheckVideoMemory(&memoryWarning)) return false;
    mWarning = memoryWarning;
    // A valid passing record ends set-up with mNeedSave still false, so RunTest reports it without
    // testing.
    if (ReadCachedResults()) return false;
    mNeedSave = true;
    // A rejected record may already have loaded its failure or warning text, so both are reset
    // before a fresh test.
    mFailureReason.clear();
    mWarning = memoryWarning;
    ReadDriverYear();
    // An unlisted card only warns; it never fails the test.
    if (!IsSupportedCard(mDescription)) Warn(FormatString("Unsupported video card: %s", mDescription.c_str()));
    return CreateScene(window);
}

void D3DTester::ReadAdapterIdentity() {
    if (GetD3D8AdapterIdentifier(&mDisplayGUID, &mDriver, &mDescription)) return;
    DDDEVICEIDENTIFIER2 identifier{};
    CheckDXError(mDD->GetDeviceIdentifier(&identifier, 0), "GetDeviceIdentifier");
    // The fields are forced to end inside their arrays before they are copied into strings.
    identifier.szDriver[MAX_DDDEVICEID_STRING - 1] = '\0';
    identifier.szDescription[MAX_DDDEVICEID_STRING - 1] = '\0';
    mDisplayGUID = identifier.guidDeviceIdentifier;
    mDriver = identifier.szDriver;
    mDescription = identifier.szDescription;
}

bool D3DTester::CheckVideoMemory(std::string* memoryWarning) {
    DDSCAPS2 caps{};
    caps.dwCaps = DDSCAPS_VIDEOMEMORY;
    DWORD total = 0;
    DWORD free = 0;
    const HRESULT result = mDD->GetAvailableVidMem(&caps, &total, &free);
    // A negative HRESULT skips the memory check with a warning rather than failing.
    if (result < 0) {
        *memoryWarning = FormatString("GetAvailableVidMem failed: %s", DxErrorName(result).c_str());
        return true;
    }
    HDC screen = GetDC(nullptr);
    const uint64_t desktopBytes = uint64_t(GetDeviceCaps(screen, BITSPIXEL) / 8) *
                                  uint64_t(GetDeviceCaps(screen, HORZRES)) * uint64_t(GetDeviceCaps(screen, VERTRES));
    ReleaseDC(nullptr, screen);
    // Summed in 64 bits: a card near 4 GB must not wrap to a small number.
    const uint64_t megabytes = (desktopBytes + total) >> 20;
    // Negative thresholds are treated as 0 and never fail.
    if (megabytes < uint64_t(std::max(mMinVidMemory, 0))) return Fail("Not enough video memory.");
    if (megabytes < uint64_t(std::max(mRecVidMemory, 0))) *memoryWarning = "Low video memory.";
    return true;
}

std::string D3DTester::DriverPath() const {
    // A bare file name is one of the system's own drivers.
    if (mDriver.find_first_of("/\\") != std::string::npos) return mDriver;
    char directory[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryA(directory, sizeof(directory));
    // A zero length is an error, and a length at or above the buffer means it was too small; the
    // bare name is used instead.
    if (length == 0 || length >= sizeof(directory)) return mDriver;
    return EnsureTrailingSlash(directory, true) + mDriver;
}

void D3DTester::ReadDriverYear() {
    if (mDriver.empty()) return;
    HANDLE file = CreateFileA(DriverPath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE || file == nullptr) return;
    FILETIME written{};
    SYSTEMTIME when{};
    // The year stays 0 if the file cannot be opened or dated; IsSupportedCard accepts a year of
    // 2002 or later.
    if (GetFileTime(file, nullptr, nullptr, &written) && FileTimeToSystemTime(&written, &when)) mDriverYear = when.wYear;
    CloseHandle(file);
}

bool D3DTester::CreateScene(HWND window) {
    CheckDXError(mDD->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&mD3D)), "QueryInterface IID_IDirect3D7");
    CheckDXError(mDD->SetCooperativeLevel(window, DDSCL_NORMAL), "SetCooperativeLevel");
    DDSURFACEDESC2 target{};
    target.dwSize = sizeof(target);
    target.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    target.dwWidth = target.dwHeight = TEST_TARGET_SIDE;
    // The target is a 100 × 100 offscreen surface that a 3D device can render into; it is not the
    // screen, despite its field name.
    target.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    CheckDXError(mDD->CreateSurface(&target, &mPrimarySurface, nullptr), "CreateSurface (Primary)");
    DDSURFACEDESC2 made{};
    made.dwSize = sizeof(made);
    mPrimarySurface->GetSurfaceDesc(&made);
    // The test image takes the size the driver reports for the target, so the read-back covers the
    // whole surface.
    mTestImage.Resize(int(made.dwWidth), int(made.dwHeight));
    CheckDXError(mD3D->CreateDevice(IID_IDirect3DHALDevice, mPrimarySurface, &mD3DDevice), "CreateDevice");
    if (!CheckHardwareRasterization()) return false;
    int formats = 0;
    CheckDXError(mD3DDevice->EnumTextureFormats(TextureFormatCallback, &formats), "EnumTextureFormats");
    // A8R8G8B8 is preferred; A4R4G4B4 is accepted with a warning, and neither format fails the
    // test.
    if ((formats & PIXELFORMAT_A8R8G8B8) != 0) {
        gTestTexturesA8R8G8B8 = true;
    } else {
        Warn("A8R8G8B8 texture format not supported.");
        if ((formats & PIXELFORMAT_A4R4G4B4) == 0) return Fail("A4R4G4B4 and A8R8G8B8 texture formats not supported.");
        gTestTexturesA8R8G8B8 = false;
    }
    DDSURFACEDESC2 texture = TestTextureDesc();
    CheckDXError(mDD->CreateSurface(&texture, &mTextureSurface, nullptr), "CreateSurface (TextureSurface1)");
    texture = TestTextureDesc();
    CheckDXError(mDD->CreateSurface(&texture, &mTextureSurface2, nullptr), "CreateSurface (TextureSurfacd2)");
    return true;
}

bool D3DTester::CheckHardwareRasterization() {
    // A renderer the processor draws passes the rendering tests and the driver's date, yet
    // drawing through it costs far more than the 2D route.
    D3DDEVICEDESC7 caps{};
    CheckDXError(mD3DDevice->GetCaps(&caps), "GetCaps");
    if ((caps.dwDevCaps & D3DDEVCAPS_HWRASTERIZATION) != 0) return true;
    return Fail(FormatString("Not hardware accelerated: %s", mDescription.c_str()));
}

bool D3DTester::ReadCachedResults() {
    // mNewResults stays true unless a complete, matching record is read.
    mNewResults = true;
    if (mRegKey == nullptr) return false;
    DWORD version = 0, minMemory = 0, recMemory = 0;
    // The record must match the version, both thresholds and the display GUID; for example,
    // raising the minimum from 32 to 64 MB discards the stored verdict.
    if (!ReadDword(mRegKey, "Version", &version) || version != RECORD_VERSION) return false;
    if (!ReadDword(mRegKey, "MinVidMemory", &minMemory) || minMemory != DWORD(mMinVidMemory)) return false;
    if (!ReadDword(mRegKey, "RecVidMemory", &recMemory) || recMemory != DWORD(mRecVidMemory)) return false;
    GUID stored{};
    DWORD type = 0;
    DWORD size = sizeof(stored);
    if (RegQueryValueExA(mRegKey, "DisplayGUID", nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size) !=
            ERROR_SUCCESS ||
        size != sizeof(stored) || std::memcmp(&stored, &mDisplayGUID, sizeof(stored)) != 0) {
        return false;
    }
    // A failure here may leave mFailureReason already loaded; SetupObjects resets it.
    if (!ReadText(mRegKey, "FailureReason", &mFailureReason)) return false;
    if (!ReadText(mRegKey, "Warning", &mWarning)) return false;
    mNewResults = false;
    // A stored failure is tested again on every start.
    return mFailureReason.empty();
}

void D3DTester::SaveResults() {
    if (mRegKey == nullptr) return;
    // Each value is written on its own and failures are ignored.
    WriteDword(mRegKey, "Version", RECORD_VERSION);
    WriteDword(mRegKey, "MinVidMemory", DWORD(mMinVidMemory));
    WriteDword(mRegKey, "RecVidMemory", DWORD(mRecVidMemory));
    // The GUID is stored as raw bytes and compared byte for byte when read back.
    RegSetValueExA(mRegKey, "DisplayGUID", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&mDisplayGUID),
                   sizeof(mDisplayGUID));
    WriteText(mRegKey, "FailureReason", mFailureReason);
    WriteText(mRegKey, "Warning", mWarning);
}

void D3DTester::ReleaseObjects() {
    platform::ReleaseInto(mDD);
    platform::ReleaseInto(mD3D);
    platform::ReleaseInto(mD3DDevice);
    platform::ReleaseInto(mPrimarySurface);
    platform::ReleaseInto(mTextureSurface);
    platform::ReleaseInto(mTextureSurface2);
    // The key is closed and nulled, so a second call does nothing with it.
    if (mRegKey != nullptr) RegCloseKey(mRegKey);
    mRegKey = nullptr;
}

bool D3DTester::Fail(const std::string& text) {
    // Fail returns false so callers can return it directly; only the latest reason is kept.
    mFailureReason = text;
    return false;
}

bool D3DTester::Warn(const std::string& text) {
    // A later warning replaces an earlier one, so an unsupported-card warning overwrites a
    // low-memory warning.
    mWarning = text;
    return true;
}

void D3DTester::CheckDXError(HRESULT result, const char* context) {
    // Only failing HRESULTs throw; the exception carries the context and the error's name and is
    // caught in Setup.
    if (result >= 0) return;
    throw TestException("DXError - " + std::string(context) + ": " + DxErrorName(result));
}

bool D3DTester::IsSupportedCard(const std::string& description) {
    // A card on the refused list in the current directory is never supported, whatever the other
    // checks say.
    if (FILE* refused = std::fopen("vhwb.dat", "r")) {
        const bool listed = FileContainsCard(refused, description);
        std::fclose(refused);
        if (listed) return false;
    }
    if (FILE* accepted = std::fopen("vhw.dat", "r")) {
        const bool listed = FileContainsCard(accepted, description);
        std::fclose(accepted);
        // When the accepted list exists, only cards named on it pass; the driver year and vendor
        // names are not consulted.
        return listed;
    }
    if (mDriverYear >= 2002) return true;
    // With neither list present, a driver dated 2002 or later passes, as does a description
    // containing one of these names, matched case-insensitively; "ati " keeps its trailing space.
    for (const char* vendor : {"nvidia", "radeon", "ati "}) {
        if (IndexOfNoCase(description.c_str(), vendor) >= 0) return true;
    }
    return false;
}

bool D3DTester::FileContainsCard(FILE* file, const std::string& description) {
    char line[CARD_LINE_LIMIT];
    while (std::fgets(line, sizeof(line), file) != nullptr) {
        // Each trimmed, non-blank line is a case-insensitive substring of the description to look
        // for; a line longer than the buffer is read in chunks, each chunk a pattern of its own.
        const std::string pattern = TrimWhitespace(line);
        if (!pattern.empty() && IndexOfNoCase(description.c_str(), pattern.c_str()) >= 0) return true;
    }
    return false;
}

}  // namespace Orvo
