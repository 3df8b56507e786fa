// D3DTesterRendering.cpp - the self-test's five rendering tests: blends and clipping drawn
// into the 100 x 100 target, read back and judged against the colours correct hardware
// produces.
#include "framework/display/D3DTester.h"

namespace Orvo {

using namespace win32;

namespace {

constexpr int BLEND_AREA = 10;
constexpr int STRIPE_AREA = 62;
// Side of the square test image that DrawBlendScene fills and draws in each scene.
constexpr int TEST_IMAGE_SIDE = 64;

// Joins a render state and factor into CheckDXError's context text, e.g. "D3DRENDERSTATE_SRCBLEND,
// D3DBLEND_ONE".
std::string BlendContext(const char* state, const char* factor) { return std::string(state) + ", " + factor; }

}  // namespace

// Returns the index of the highest set bit, e.g. 15 for 0xF800. The loop stops at bit 1, so masks
// 0 and 1 both give 0.
int HighestBitIndex(uint32_t mask) {
    for (int bit = 31; bit >= 1; --bit) {
        if ((mask & (1u << bit)) != 0) return bit;
    }
    return 0;
}

namespace {

// Moves the channel's top bit onto `target`; five- and six-bit channels keep low bits 0.
uint32_t PlaceChannel(uint32_t pixel, uint32_t mask, int target) {
    const uint32_t value = pixel & mask;
    // For a 565 red mask 0xF800 the top bit is 15, so target 23 gives shift 8 and 0xF800 becomes
    // 0xF80000. A 32-bit red mask 0xFF0000 (top bit 23) gets shift 0. A 565 blue mask 0x1F (top
    // bit 4) shifts left by 3.
    const int shift = target - HighestBitIndex(mask);
    return shift >= 0 ? value << shift : value >> -shift;
}

template <typename Pixel>
void CopySurfaceToImage(D3DTestImage* image, const DDSURFACEDESC2& desc) {
    const DDPIXELFORMAT& format = desc.ddpfPixelFormat;
    for (int y = 0; y < image->GetHeight(); ++y) {
        // Rows are stepped by lPitch bytes, not by width times pixel size, because the surface's
        // pitch may be wider than its visible row.
        const auto* row = reinterpret_cast<const Pixel*>(static_cast<const uint8_t*>(desc.lpSurface) + y * desc.lPitch);
        uint32_t* out = image->GetBits() + size_t(y) * size_t(image->GetWidth());
        for (int x = 0; x < image->GetWidth(); ++x) {
            const uint32_t pixel = row[x];
            // Alpha is forced opaque. Each byte mask trims bits that a channel's shift pushes past
            // its own byte.
            out[x] = 0xFF000000 | (PlaceChannel(pixel, format.dwRBitMask, 23) & 0xFF0000) |
                     (PlaceChannel(pixel, format.dwGBitMask, 15) & 0xFF00) | (PlaceChannel(pixel, format.dwBBitMask, 7) & 0xFF);
        }
    }
}

}  // namespace

void CopySurface32ToImage(D3DTestImage* image, const DDSURFACEDESC2& desc) { CopySurfaceToImage<uint32_t>(image, desc); }

void CopySurface16ToImage(D3DTestImage* image, const DDSURFACEDESC2& desc) { CopySurfaceToImage<uint16_t>(image, desc); }

// Reads the whole primary surface into mTestImage. The thrown paths unlock before throwing, so an
// unsupported depth never leaves the primary locked.
void D3DTester::CopyPrimary() {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    CheckDXError(mPrimarySurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), "CopyPrimary Lock");
    switch (desc.ddpfPixelFormat.dwRGBBitCount) {
        case 32: CopySurface32ToImage(&mTestImage, desc); break;
        case 16: CopySurface16ToImage(&mTestImage, desc); break;
        case 24:
            mPrimarySurface->Unlock(nullptr);
            throw TestException("Can't test 24-bit mode.");
        default:
            mPrimarySurface->Unlock(nullptr);
            throw TestException("Invalid Color Depth");
    }
    mPrimarySurface->Unlock(nullptr);
}

void D3DTester::DrawBlendScene(DWORD srcBlend, const char* srcName, DWORD destBlend, const char* destName,
                               bool modulateAlpha, uint32_t firstFill, uint32_t secondFill, uint32_t secondColor) {
    CheckDXError(mD3DDevice->BeginScene(), "");
    // Clearing to opaque black first means the read-back colour comes only from this scene's
    // draws.
    CheckDXError(mD3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), "Clear");
    CheckDXError(mD3DDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE),
                 "D3DRENDERSTATE_ALPHABLENDENABLE, TRUE");
    CheckDXError(mD3DDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, srcBlend),
                 BlendContext("D3DRENDERSTATE_SRCBLEND", srcName).c_str());
    CheckDXError(mD3DDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, destBlend),
                 BlendContext("D3DRENDERSTATE_DESTBLEND", destName).c_str());
    CheckDXError(mD3DDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE),
                 "D3DRENDERSTATE_CULLMODE, D3DCULL_NONE");
    // With modulate, the vertex colour's alpha scales the texture's alpha. This lets a half-alpha
    // vertex colour blend a fully opaque texture.
    if (modulateAlpha) {
        CheckDXError(mD3DDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE),
                     "D3DTSS_ALPHAOP, D3DTOP_MODULATE");
    }
    D3DTestImage image(TEST_IMAGE_SIDE, TEST_IMAGE_SIDE);
    // A firstFill of 0 selects the clipping scene: stripes drawn at -2,-2 so that part falls off
    // the target. Any other value draws an opaque first fill in white, then the second fill tinted
    // by secondColor over it.
    if (firstFill == 0) {
        image.FillStripes();
        image.Draw(mD3DDevice, mTextureSurface, -2, -2, 0xFFFFFFFF);
    } else {
        image.FillRect(0, 0, TEST_IMAGE_SIDE, TEST_IMAGE_SIDE, firstFill);
        image.Draw(mD3DDevice, mTextureSurface, 0, 0, 0xFFFFFFFF);
        image.FillRect(0, 0, TEST_IMAGE_SIDE, TEST_IMAGE_SIDE, secondFill);
        image.Draw(mD3DDevice, mTextureSurface, 0, 0, secondColor);
    }
    mD3DDevice->EndScene();
    // The read-back comes after EndScene, so it sees the finished scene.
    CopyPrimary();
}

namespace {

// One blend test. CheckColor compares the read-back against expected; any error gives failure, and
// a non-uniform result gives only warning.
struct BlendTest {
    DWORD srcBlend;
    const char* srcName;
    DWORD destBlend;
    const char* destName;
    bool modulateAlpha;
    uint32_t firstFill, secondFill, secondColor;
    uint32_t expected;
    const char* failure;
    const char* warning;
};

// Half-alpha red over opaque blue gives about half of each, 0x7F007F.
constexpr BlendTest ALPHA_BLEND{D3DBLEND_SRCALPHA, "D3DBLEND_SRCALPHA", D3DBLEND_INVSRCALPHA, "D3DBLEND_INVSRCALPHA",
                                false, 0xFF0000FF, 0x80FF0000, 0xFFFFFFFF, 0x7F007F,
                                "Alpha blend Not Supported", "Alpha blend test not uniform."};
// Adding 0x40 grey to 0x40 grey gives 0x80 in each channel, 0x808080.
constexpr BlendTest ADDITIVE_BLEND{D3DBLEND_ONE, "D3DBLEND_ONE", D3DBLEND_ONE, "D3DBLEND_ONE", false, 0xFF404040,
                                   0xFF404040, 0xFFFFFFFF, 0x808080, "Additive blend not supported.",
                                   "Additive blend test not uniform."};
// 0x80 grey at half alpha adds about 0x40 to the 0x40 grey, giving 0x808080.
constexpr BlendTest ALPHA_ADD_BLEND{D3DBLEND_SRCALPHA, "D3DBLEND_SRCALPHA", D3DBLEND_ONE, "D3DBLEND_ONE", false,
                                    0xFF404040, 0x80808080, 0xFFFFFFFF, 0x808080, "AlphaAdd blend not supported.",
                                    "AlphaAdd blend test not uniform."};
// Opaque red with a half-alpha vertex colour should blend like ALPHA_BLEND, hence the same
// expected colour.
constexpr BlendTest ALPHA_MODULATED_BLEND{D3DBLEND_SRCALPHA, "D3DBLEND_SRCALPHA", D3DBLEND_INVSRCALPHA,
                                          "D3DBLEND_INVSRCALPHA", true, 0xFF0000FF, 0xFFFF0000, 0x80FFFFFF, 0x7F007F,
                                          "AlphaModulated blend not supported.",
                                          "AlphaModulated blend test not uniform."};

}  // namespace

bool D3DTester::RunTests() {
    // The && chain stops at the first test that returns false, so later tests, clipping last, run
    // only after every earlier one passed.
    return TestAlphaBlend() && TestAdditiveBlend() && TestAlphaAddBlend() && TestAlphaModulatedBlend() &&
           TestClipping();
}

namespace {

// Draws one blend scene and judges it; a thrown DirectX failure ends the test failed.
bool RunBlendTest(D3DTester& tester, const BlendTest& test,
                  void (D3DTester::*draw)(DWORD, const char*, DWORD, const char*, bool, uint32_t, uint32_t, uint32_t)) {
    try {
        (tester.*draw)(test.srcBlend, test.srcName, test.destBlend, test.destName, test.modulateAlpha, test.firstFill,
                       test.secondFill, test.secondColor);
    } catch (const D3DTester::TestException& exception) {
        // A throw can leave the scene begun, so it is ended before reporting.
        tester.mD3DDevice->EndScene();
        return tester.Fail(exception.mMessage);
    }
    int errors = 0;
    const bool uniform = tester.mTestImage.CheckColor(test.expected, errors, BLEND_AREA, BLEND_AREA);
    // Wrong pixels are checked before uniformity, so a result with both becomes a failure, not a
    // warning.
    if (errors > 0) return tester.Fail(test.failure);
    if (!uniform) return tester.Warn(test.warning);
    return true;
}

}  // namespace

bool D3DTester::TestAlphaBlend() { return RunBlendTest(*this, ALPHA_BLEND, &D3DTester::DrawBlendScene); }

bool D3DTester::TestAdditiveBlend() { return RunBlendTest(*this, ADDITIVE_BLEND, &D3DTester::DrawBlendScene); }

bool D3DTester::TestAlphaAddBlend() { return RunBlendTest(*this, ALPHA_ADD_BLEND, &D3DTester::DrawBlendScene); }

bool D3DTester::TestAlphaModulatedBlend() {
    return RunBlendTest(*this, ALPHA_MODULATED_BLEND, &D3DTester::DrawBlendScene);
}

bool D3DTester::TestClipping() {
    try {
        // All-zero fills select the stripe scene rather than a blend.
        DrawBlendScene(D3DBLEND_SRCALPHA, "D3DBLEND_SRCALPHA", D3DBLEND_INVSRCALPHA, "D3DBLEND_INVSRCALPHA", false, 0,
                       0, 0);
    } catch (const TestException& exception) {
        mD3DDevice->EndScene();
        return Fail(exception.mMessage);
    }
    // A stripe mismatch only warns, and the test still returns true.
    if (mTestImage.CountStripeErrors(STRIPE_AREA, STRIPE_AREA, 0, 0) > 0) Warn("Clip problem detected.");
    return true;
}

}  // namespace Orvo
