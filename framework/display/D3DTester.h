// D3DTester.h - the hardware self-test's verdict on Direct3D drawing: video memory, the
// adapter against the card lists, five small rendering tests, and the verdict cached in
// the registry per adapter and thresholds and passed through demos.
#pragma once

#include <exception>
#include <string>

#include "framework/display/D3DTestImage.h"
#include "platform/Direct3D.h"
#include "platform/DirectDraw.h"
#include "platform/Registry.h"

namespace Orvo {

class D3DTester {
public:
    // Thrown by failed DirectX calls and the read-back; never leaves the tester.
    class TestException : public std::exception {
    public:
        explicit TestException(std::string message) : mMessage(std::move(message)) {}
        const char* what() const noexcept override { return mMessage.c_str(); }
        std::string mMessage;
    };

    D3DTester();
    virtual ~D3DTester();
    D3DTester(const D3DTester&) = delete;
    D3DTester& operator=(const D3DTester&) = delete;

    void SetVidMemoryThresholds(int minMB, int recMB);
    // `dd` may be null: the test then makes its own DirectDraw object.
    void RunTest(win32::HWND window, win32::IDirectDraw7* dd);
    bool IsSupported() const { return mFailureReason.empty(); }
    bool HasFailure() const { return !IsSupported(); }
    bool IsRecommended() const { return mFailureReason.empty() && mWarning.empty(); }
    bool HasWarning() const { return !mWarning.empty(); }
    bool HasNewResults() const { return mNewResults; }

    bool Setup(win32::HWND window, win32::IDirectDraw7* dd);
    bool ReadCachedResults();
    void SaveResults();
    void ReleaseObjects();
    bool Fail(const std::string& text);
    bool Warn(const std::string& text);
    static void CheckDXError(win32::HRESULT result, const char* context);
    bool IsSupportedCard(const std::string& description);
    static bool FileContainsCard(FILE* file, const std::string& description);

    // The rendering tests.
    bool RunTests();
    bool TestAlphaBlend();
    bool TestAdditiveBlend();
    bool TestAlphaAddBlend();
    bool TestAlphaModulatedBlend();
    bool TestClipping();
    void CopyPrimary();
    // One scene: clears, sets the blend factors, draws the two filled images (or, with a
    // first fill of 0, the stripes at (-2, -2)) and reads the target back.
    void DrawBlendScene(win32::DWORD srcBlend, const char* srcName, win32::DWORD destBlend, const char* destName,
                        bool modulateAlpha, uint32_t firstFill, uint32_t secondFill, uint32_t secondColor);

    win32::IDirectDraw7* mDD = nullptr;
    win32::IDirectDrawSurface7* mPrimarySurface = nullptr;
    win32::IDirectDrawSurface7* mTextureSurface = nullptr;
    win32::IDirectDrawSurface7* mTextureSurface2 = nullptr;
    win32::IDirect3D7* mD3D = nullptr;
    win32::IDirect3DDevice7* mD3DDevice = nullptr;
    win32::HKEY mRegKey = nullptr;
    win32::GUID mDisplayGUID{};
    std::string mDriver;
    std::string mDescription;
    D3DTestImage mTestImage;
    std::string mFailureReason;
    std::string mWarning;
    int mMinVidMemory = 0;
    int mRecVidMemory = 0;
    bool mNeedSave = false;
    bool mNewResults = false;
    int mDriverYear = 0;

private:
    // The set-up steps that may throw TestException.
    bool SetupObjects(win32::HWND window, win32::IDirectDraw7* dd);
    void ReadAdapterIdentity();
    // The memory warning ("" for none); false with the failure set when there is too little.
    bool CheckVideoMemory(std::string* memoryWarning);
    // The driver file to date: a bare name is taken from the system directory.
    std::string DriverPath() const;
    void ReadDriverYear();
    bool CreateScene(win32::HWND window);
    // False with the failure set when the device does not rasterize in hardware.
    bool CheckHardwareRasterization();
};

// dr^2 + dg^2 + db^2 over the colour bytes; alpha is ignored.
int ColorDistance(uint32_t a, uint32_t b);
// The index of the highest set bit among bits 31 down to 1, else 0.
int HighestBitIndex(uint32_t mask);
void CopySurface32ToImage(D3DTestImage* image, const win32::DDSURFACEDESC2& desc);
void CopySurface16ToImage(D3DTestImage* image, const win32::DDSURFACEDESC2& desc);

// The self-test's textures are A8R8G8B8 when true and A4R4G4B4 when false.
extern bool gTestTexturesA8R8G8B8;

}  // namespace Orvo
