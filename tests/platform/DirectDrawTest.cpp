/*
 * Tests the DirectDraw and Direct3D layer against a fake desktop whose size and pixel format the
 * test sets. A fixture creates a DirectDraw object through DirectDrawCreateEx, keeps both its
 * IDirectDraw7 and IDirectDraw interfaces, and records surfaces it creates so TearDown can release
 * them. The fixture tests cover surface creation, locking, Blt, flipping, lost surfaces and
 * display modes, and force failures with DirectDrawSetFault or ScopedDirectDrawFault. TearDown
 * also resets the desktop and every fault it knows to DD_OK, so one test's settings do not reach
 * the next. A second group checks helpers that name the GL driver, tell hardware from software
 * renderers, build renderer GUIDs and report the system directory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/Direct3D.h"
#include "platform/DirectDraw.h"
#include "platform/Library.h"
#include "platform/SystemInfo.h"
#include "platform/sdl/Direct3DDevice.h"
#include "platform/sdl/DirectDrawSurface.h"
#include "tests/support/ScopedFault.h"

namespace {

using namespace win32;

class DirectDrawTest : public ::testing::Test {
protected:
    // Every fixture test starts on a 32-bit RGB desktop; a test that needs another format calls
    // Open again.
    void SetUp() override { Open(DirectDrawRgbFormat(32)); }
    // Surfaces go before the DirectDraw objects that made them. mDD has its own reference from
    // QueryInterface in Open, so both interfaces are released. The null checks let Open call this
    // on a fixture that holds nothing yet.
    void TearDown() override {
        for (IDirectDrawSurface* surface : mSurfaces) surface->Release();
        mSurfaces.clear();
        if (mDD) mDD->Release();
        if (mDD7) mDD7->Release();
        mDD = nullptr;
        mDD7 = nullptr;
        // Clears the desktop set by Open, and any fault a test left set, so later tests start from
        // the defaults.
        DirectDrawResetDesktop();
        DirectDrawSetFault(DirectDrawFault::Create, DD_OK);
        DirectDrawSetFault(DirectDrawFault::CreateSurface, DD_OK);
        DirectDrawSetFault(DirectDrawFault::Lock, DD_OK);
    }

    // A fresh DirectDraw object on a 64 x 48 desktop of the given format.
    void Open(const DDPIXELFORMAT& format) {
        // Reopening releases the previous object and its surfaces first, so a new primary surface
        // can be created on the new desktop.
        TearDown();
        // The desktop is set before creation because the object and its surfaces take this size
        // and format, as SurfacesTakeTheDisplayFormat checks.
        DirectDrawSetDesktop(DirectDrawDesktop{64, 48, format});
        void* object = nullptr;
        // ASSERT in a void function returns on failure and leaves mDD null, so the test's later
        // calls fail rather than carry on.
        ASSERT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK);
        mDD7 = static_cast<IDirectDraw7*>(object);
        ASSERT_EQ(mDD7->QueryInterface(IID_IDirectDraw, reinterpret_cast<void**>(&mDD)), DD_OK);
    }

    // Builds a DDSURFACEDESC from the given fields and calls CreateSurface on the IDirectDraw
    // interface. *out is cleared first so a failed creation can be checked for null, as
    // CreationFailures does. Any surface returned is recorded, even with an error result, so
    // TearDown releases it.
    HRESULT Make(DWORD flags, DWORD width, DWORD height, DWORD caps, IDirectDrawSurface** out,
                 const DDPIXELFORMAT* format = nullptr) {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = flags;
        desc.dwWidth = width;
        desc.dwHeight = height;
        desc.ddsCaps.dwCaps = caps;
        // Only the format is copied here; the caller must also pass DDSD_PIXELFORMAT in flags for
        // it to count.
        if (format != nullptr) desc.ddpfPixelFormat = *format;
        *out = nullptr;
        const HRESULT result = mDD->CreateSurface(&desc, out, nullptr);
        if (*out != nullptr) mSurfaces.push_back(*out);
        return result;
    }

    // An offscreen surface in the desktop format. EXPECT is used because ASSERT cannot return a
    // value; on failure this returns null.
    IDirectDrawSurface* Plain(DWORD width, DWORD height) {
        IDirectDrawSurface* surface = nullptr;
        EXPECT_EQ(Make(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, width, height, DDSCAPS_OFFSCREENPLAIN, &surface), DD_OK);
        return surface;
    }

    // Returns the filled description with the surface still locked, so the caller must Unlock.
    // LockRules and BltRefusals rely on this to hold a lock open.
    static DDSURFACEDESC Locked(IDirectDrawSurface* surface, RECT* rect = nullptr) {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        EXPECT_EQ(surface->Lock(rect, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        return desc;
    }

    // Writes 32-bit pixels row by row (values[y * width + x]).
    static void Fill32(IDirectDrawSurface* surface, const std::vector<uint32_t>& values, int width) {
        DDSURFACEDESC desc = Locked(surface);
        for (size_t i = 0; i < values.size(); ++i) {
            // Rows are stepped by lPitch, not width * 4, because rows may be padded. For width 3,
            // i = 4 lands on row 1, column 1: byte lPitch + 4.
            auto* row = static_cast<uint8_t*>(desc.lpSurface) + (i / width) * desc.lPitch;
            std::memcpy(row + (i % width) * 4, &values[i], 4);
        }
        surface->Unlock(nullptr);
    }

    // Locks the whole surface for each read and assumes 4 bytes per pixel, so it only suits 32-bit
    // surfaces. memcpy avoids an aligned 32-bit load.
    static uint32_t Pixel32(IDirectDrawSurface* surface, int x, int y) {
        DDSURFACEDESC desc = Locked(surface);
        uint32_t value;
        std::memcpy(&value, static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * 4, 4);
        surface->Unlock(nullptr);
        return value;
    }

    // Obtained from DirectDrawCreateEx; mDD is queried from it and both are owned by the fixture.
    IDirectDraw7* mDD7 = nullptr;
    IDirectDraw* mDD = nullptr;
    // Surfaces the fixture releases in TearDown: those from Make plus any a test pushes itself.
    std::vector<IDirectDrawSurface*> mSurfaces;
};

// Loads the module by name and checks its two creation exports, then checks that each interface
// can be queried from the other.
TEST_F(DirectDrawTest, ModuleExportsAndInterfaces) {
    HMODULE module = LoadLibraryA("DDRAW.DLL");
    ASSERT_NE(module, nullptr);
    auto create = reinterpret_cast<LPDIRECTDRAWCREATE>(GetProcAddress(module, "DirectDrawCreate"));
    auto createEx = reinterpret_cast<LPDIRECTDRAWCREATEEX>(GetProcAddress(module, "DirectDrawCreateEx"));
    ASSERT_NE(create, nullptr);
    ASSERT_NE(createEx, nullptr);

    IDirectDraw* first = nullptr;
    ASSERT_EQ(create(nullptr, &first, nullptr), DD_OK);
    void* seventh = nullptr;
    EXPECT_EQ(first->QueryInterface(IID_IDirectDraw7, &seventh), DD_OK);
    static_cast<IDirectDraw7*>(seventh)->Release();
    // Direct3D comes from SDL's renderer (the software one under the dummy driver).
    void* direct3D = nullptr;
    EXPECT_EQ(first->QueryInterface(IID_IDirect3D7, &direct3D), DD_OK);
    ASSERT_NE(direct3D, nullptr);
    // A release count of zero shows the Direct3D object held only the reference that
    // QueryInterface gave it.
    EXPECT_EQ(static_cast<IDirect3D7*>(direct3D)->Release(), 0u);
    EXPECT_EQ(first->Release(), 0u);

    void* object = nullptr;
    // DirectDrawCreateEx refuses IID_IDirectDraw and accepts IID_IDirectDraw7.
    EXPECT_EQ(createEx(nullptr, &object, IID_IDirectDraw, nullptr), DDERR_INVALIDPARAMS);
    // For this scope the Create fault makes an otherwise valid creation fail with the forced
    // result and leave the output null.
    ScopedDirectDrawFault fault(DirectDrawFault::Create, DDERR_GENERIC);
    EXPECT_EQ(createEx(nullptr, &object, IID_IDirectDraw7, nullptr), DDERR_GENERIC);
    EXPECT_EQ(object, nullptr);
    FreeLibrary(module);
}

// Each case is a desktop format with its expected bit count and masks. The second argument gives
// blue-low order (red mask 0xFF); the third gives 5-5-5 at 16 bits.
TEST_F(DirectDrawTest, SurfacesTakeTheDisplayFormat) {
    struct Case {
        DDPIXELFORMAT format;
        DWORD bits, red, green, blue;
    } cases[] = {
        {DirectDrawRgbFormat(32), 32, 0xFF0000, 0xFF00, 0xFF},
        {DirectDrawRgbFormat(32, true), 32, 0xFF, 0xFF00, 0xFF0000},
        {DirectDrawRgbFormat(16), 16, 0xF800, 0x7E0, 0x1F},
        {DirectDrawRgbFormat(16, false, true), 16, 0x7C00, 0x3E0, 0x1F},
        {DirectDrawRgbFormat(24), 24, 0xFF0000, 0xFF00, 0xFF},
    };
    for (const Case& c : cases) {
        // Reopening per case releases the last case's primary, which would otherwise block the new
        // one.
        Open(c.format);
        IDirectDrawSurface* primary = nullptr;
        ASSERT_EQ(Make(DDSD_CAPS, 0, 0, DDSCAPS_PRIMARYSURFACE, &primary), DD_OK);
        IDirectDrawSurface* plain = Plain(33, 5);
        for (IDirectDrawSurface* surface : {primary, plain}) {
            DDSURFACEDESC desc{};
            desc.dwSize = sizeof(desc);
            ASSERT_EQ(surface->GetSurfaceDesc(&desc), DD_OK);
            EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, c.bits);
            EXPECT_EQ(desc.ddpfPixelFormat.dwRBitMask, c.red);
            EXPECT_EQ(desc.ddpfPixelFormat.dwGBitMask, c.green);
            EXPECT_EQ(desc.ddpfPixelFormat.dwBBitMask, c.blue);
            // For example, 33 pixels at 24 bits need 99 bytes, so the pitch must be at least 100
            // to stay a multiple of 4; at 16 bits 66 bytes need at least 68.
            EXPECT_GE(desc.lPitch, LONG(desc.dwWidth * c.bits / 8));
            EXPECT_EQ(desc.lPitch % 4, 0);
        }
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        primary->GetSurfaceDesc(&desc);
        // The primary takes the desktop's size, although Make passed 0 x 0.
        EXPECT_EQ(desc.dwWidth, 64u);
        EXPECT_EQ(desc.dwHeight, 48u);
    }
}

// Resetting the desktop that SetUp set makes DirectDrawGetDesktop fall back to the environment
// variable. The test expects each call to reflect the variable as it is at that moment, with no
// reset between them.
TEST_F(DirectDrawTest, EnvironmentPicksTheDesktopLayout) {
    DirectDrawResetDesktop();
    setenv("ORVO_DDRAW_FORMAT", "rgb555", 1);
    EXPECT_EQ(DirectDrawGetDesktop().format.dwGBitMask, 0x3E0u);
    setenv("ORVO_DDRAW_FORMAT", "xbgr8888", 1);
    EXPECT_EQ(DirectDrawGetDesktop().format.dwRBitMask, 0xFFu);
    // Unsetting the variable also keeps it from reaching later tests in this process.
    unsetenv("ORVO_DDRAW_FORMAT");
    EXPECT_EQ(DirectDrawGetDesktop().format.dwRBitMask, 0xFF0000u);
}

// One primary exists, so the first case must fail. The other cases are a zero width, a missing
// height flag, a width too large to allocate and an 8-bit RGB format.
TEST_F(DirectDrawTest, CreationFailures) {
    IDirectDrawSurface* primary = nullptr;
    ASSERT_EQ(Make(DDSD_CAPS, 0, 0, DDSCAPS_PRIMARYSURFACE, &primary), DD_OK);
    DDPIXELFORMAT eightBit{};
    eightBit.dwSize = sizeof(eightBit);
    eightBit.dwFlags = DDPF_RGB;
    eightBit.dwRGBBitCount = 8;
    struct Case {
        DWORD flags, width, height, caps;
        const DDPIXELFORMAT* format;
        HRESULT want;
    } cases[] = {
        {DDSD_CAPS, 0, 0, DDSCAPS_PRIMARYSURFACE, nullptr, DDERR_PRIMARYSURFACEALREADYEXISTS},
        {DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, 0, 4, DDSCAPS_OFFSCREENPLAIN, nullptr, DDERR_INVALIDPARAMS},
        {DDSD_CAPS | DDSD_WIDTH, 4, 4, DDSCAPS_OFFSCREENPLAIN, nullptr, DDERR_INVALIDPARAMS},
        {DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, 100000, 4, DDSCAPS_OFFSCREENPLAIN, nullptr, DDERR_OUTOFMEMORY},
        {DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT, 4, 4, DDSCAPS_OFFSCREENPLAIN, &eightBit,
         DDERR_INVALIDPIXELFORMAT},
    };
    for (const Case& c : cases) {
        IDirectDrawSurface* surface = nullptr;
        EXPECT_EQ(Make(c.flags, c.width, c.height, c.caps, &surface, c.format), c.want) << c.width << " " << c.caps;
        // Each failure must leave the output null, so no partial surface is handed out.
        EXPECT_EQ(surface, nullptr);
    }
    // The fault makes an otherwise valid request fail with the forced result.
    ScopedDirectDrawFault fault(DirectDrawFault::CreateSurface, DDERR_OUTOFMEMORY);
    IDirectDrawSurface* surface = nullptr;
    EXPECT_EQ(Make(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, 4, 4, DDSCAPS_OFFSCREENPLAIN, &surface), DDERR_OUTOFMEMORY);
}

// A surface asked for in video memory is given, reports that memory and locks like any
// other; one asked for without a memory reports system memory.
TEST_F(DirectDrawTest, VideoMemorySurfacesAreGivenAndLockable) {
    IDirectDrawSurface* primary = nullptr;
    ASSERT_EQ(Make(DDSD_CAPS, 0, 0, DDSCAPS_PRIMARYSURFACE, &primary), DD_OK);
    struct Case {
        DWORD caps, memory;
    } cases[] = {
        {DDSCAPS_VIDEOMEMORY, DDSCAPS_VIDEOMEMORY},
        {DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY, DDSCAPS_VIDEOMEMORY},
        {DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, DDSCAPS_VIDEOMEMORY},
        {DDSCAPS_OFFSCREENPLAIN, DDSCAPS_SYSTEMMEMORY},
        {DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, DDSCAPS_SYSTEMMEMORY},
    };
    for (const Case& c : cases) {
        IDirectDrawSurface* surface = nullptr;
        ASSERT_EQ(Make(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, 3, 2, c.caps, &surface), DD_OK) << c.caps;
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        ASSERT_EQ(surface->GetSurfaceDesc(&desc), DD_OK);
        EXPECT_EQ(desc.ddsCaps.dwCaps & (DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY), c.memory) << c.caps;
        // With width 3 the six values fill two rows: (2,0) is the third value and (2,1) the sixth.
        Fill32(surface, {0xFF102030, 0xFF405060, 0xFF708090, 1, 2, 0xFFFFFFFF}, 3);
        EXPECT_EQ(Pixel32(surface, 2, 0), 0xFF708090u) << c.caps;
        EXPECT_EQ(Pixel32(surface, 2, 1), 0xFFFFFFFFu) << c.caps;
    }
}

// A second lock while locked is refused, and so is a second Unlock.
TEST_F(DirectDrawTest, LockRules) {
    IDirectDrawSurface* surface = Plain(8, 4);
    RECT inner{2, 1, 4, 3};
    DDSURFACEDESC whole = Locked(surface);
    DDSURFACEDESC again{};
    again.dwSize = sizeof(again);
    EXPECT_EQ(surface->Lock(nullptr, &again, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(surface->Unlock(nullptr), DD_OK);
    EXPECT_EQ(surface->Unlock(nullptr), DDERR_NOTLOCKED);

    DDSURFACEDESC part = Locked(surface, &inner);
    // On 4-byte pixels, rect {2,1,4,3} starts one pitch down and 2 * 4 = 8 bytes across from the
    // whole-surface pointer.
    EXPECT_EQ(static_cast<uint8_t*>(part.lpSurface), static_cast<uint8_t*>(whole.lpSurface) + whole.lPitch + 8);
    surface->Unlock(nullptr);

    // On an 8 x 4 surface these are a negative left, a right of 9, a bottom of 5, and an empty
    // rect whose left equals its right.
    RECT outside[] = {{-1, 0, 2, 2}, {0, 0, 9, 1}, {0, 2, 4, 5}, {3, 0, 3, 2}};
    for (RECT& rect : outside) {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        EXPECT_EQ(surface->Lock(&rect, &desc, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT) << rect.left << "," << rect.right;
    }
    DDSURFACEDESC wrongSize{};
    // A description whose dwSize does not match is refused with DDERR_INVALIDPARAMS.
    wrongSize.dwSize = 12;
    EXPECT_EQ(surface->Lock(nullptr, &wrongSize, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
    // The Lock fault makes a lock on a healthy surface report a lost surface.
    ScopedDirectDrawFault fault(DirectDrawFault::Lock, DDERR_SURFACELOST);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
}

TEST_F(DirectDrawTest, BltCopiesStretchesAndKeys) {
    IDirectDrawSurface* source = Plain(2, 2);
    IDirectDrawSurface* target = Plain(4, 4);
    Fill32(source, {0x11, 0x22, 0x33, 0x44}, 2);

    // Nearest-pixel doubling.
    ASSERT_EQ(target->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    const uint32_t doubled[4][4] = {
        {0x11, 0x11, 0x22, 0x22}, {0x11, 0x11, 0x22, 0x22}, {0x33, 0x33, 0x44, 0x44}, {0x33, 0x33, 0x44, 0x44}};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel32(target, x, y), doubled[y][x]) << x << "," << y;
    }

    // Colour fill, then a keyed copy of the top row: the key 0x22 shows the fill through.
    DDBLTFX fx{};
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = 0x99;
    ASSERT_EQ(target->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    RECT from{0, 0, 2, 1}, to{1, 1, 3, 2};
    // A source-keyed Blt on a surface with no key set is refused with DDERR_NOCOLORKEY.
    EXPECT_EQ(target->Blt(&to, source, &from, DDBLT_KEYSRC, nullptr), DDERR_NOCOLORKEY);
    // The key range is just 0x22. Copying the top source row {0x11, 0x22} to (1,1)-(2,1) writes
    // 0x11 at (1,1) and skips (2,1). (0,1) lies outside the target rect, so both it and (2,1) keep
    // the fill 0x99.
    DDCOLORKEY key{0x22, 0x22};
    ASSERT_EQ(source->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    ASSERT_EQ(target->Blt(&to, source, &from, DDBLT_KEYSRC | DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Pixel32(target, 1, 1), 0x11u);
    EXPECT_EQ(Pixel32(target, 2, 1), 0x99u);
    EXPECT_EQ(Pixel32(target, 0, 1), 0x99u);
}

TEST_F(DirectDrawTest, BltRefusals) {
    IDirectDrawSurface* source = Plain(4, 4);
    IDirectDrawSurface* target = Plain(4, 4);
    // The valid case comes first, then a target right of 5, a target left of -1, a source bottom
    // of 5 and an empty target, all on 4 x 4 surfaces.
    struct Case {
        RECT to, from;
        HRESULT want;
    } cases[] = {
        {{0, 0, 4, 4}, {0, 0, 4, 4}, DD_OK},
        {{0, 0, 5, 4}, {0, 0, 4, 4}, DDERR_INVALIDRECT},
        {{-1, 0, 3, 4}, {0, 0, 4, 4}, DDERR_INVALIDRECT},
        {{0, 0, 4, 4}, {0, 1, 4, 5}, DDERR_INVALIDRECT},
        {{2, 0, 2, 4}, {0, 0, 4, 4}, DDERR_INVALIDRECT},
    };
    for (Case& c : cases) {
        EXPECT_EQ(target->Blt(&c.to, source, &c.from, DDBLT_WAIT, nullptr), c.want) << c.to.right << " " << c.from.bottom;
    }
    // The source is left locked and the description thrown away, so the Blt must find it busy.
    Locked(source);
    EXPECT_EQ(target->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACEBUSY);
    source->Unlock(nullptr);

    // The reopen releases the 4 x 4 surfaces. A 16-bit target and a 32-bit source then differ in
    // format, and Blt does not convert between them.
    Open(DirectDrawRgbFormat(32));
    source = Plain(2, 2);
    DDPIXELFORMAT sixteen = DirectDrawRgbFormat(16);
    IDirectDrawSurface* narrow = nullptr;
    ASSERT_EQ(Make(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT, 2, 2, DDSCAPS_OFFSCREENPLAIN, &narrow,
                   &sixteen),
              DD_OK);
    EXPECT_EQ(narrow->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DDERR_UNSUPPORTED);
}

// Source and target overlap by two pixels. The result {1, 1, 2, 3} shows a move; copying forward
// one pixel at a time would give {1, 1, 1, 1}.
TEST_F(DirectDrawTest, OverlappingBltWithinOneSurface) {
    IDirectDrawSurface* surface = Plain(4, 1);
    Fill32(surface, {1, 2, 3, 4}, 4);
    RECT from{0, 0, 3, 1}, to{1, 0, 4, 1};
    ASSERT_EQ(surface->Blt(&to, surface, &from, DDBLT_WAIT, nullptr), DD_OK);
    const uint32_t want[] = {1, 1, 2, 3};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel32(surface, x, 0), want[x]);
}

// A primary with one back buffer. The back buffer comes from GetAttachedSurface and is pushed to
// mSurfaces so TearDown releases it too.
TEST_F(DirectDrawTest, FlipChainSwapsStorage) {
    IDirectDrawSurface* front = nullptr;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = 1;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    ASSERT_EQ(mDD->CreateSurface(&desc, &front, nullptr), DD_OK);
    mSurfaces.push_back(front);
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* back = nullptr;
    ASSERT_EQ(front->GetAttachedSurface(&caps, &back), DD_OK);
    mSurfaces.push_back(back);

    Fill32(back, {0xABCDEF}, 1);
    Fill32(front, {0x123456}, 1);
    // Flip swaps the two surfaces' contents: after it, front reads what was written to back, and
    // back reads the old front.
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(Pixel32(front, 0, 0), 0xABCDEFu);
    EXPECT_EQ(Pixel32(back, 0, 0), 0x123456u);

    // Only the front of the chain flips, and the back buffer has no offscreen plain surface
    // attached.
    EXPECT_EQ(back->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);
    DDSCAPS none{DDSCAPS_OFFSCREENPLAIN};
    IDirectDrawSurface* missing = nullptr;
    EXPECT_EQ(back->GetAttachedSurface(&none, &missing), DDERR_NOTFOUND);
}

// DirectDrawLoseSurfaces loses both surfaces, and Restore brings back only the surface it is
// called on. Restoring the target alone still leaves the Blt refused, because its source is lost.
TEST_F(DirectDrawTest, LostSurfacesRefuseUntilRestored) {
    IDirectDrawSurface* source = Plain(2, 2);
    IDirectDrawSurface* target = Plain(2, 2);
    DirectDrawLoseSurfaces();
    EXPECT_EQ(target->IsLost(), DDERR_SURFACELOST);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    EXPECT_EQ(target->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(target->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(target->Restore(), DD_OK);
    EXPECT_EQ(target->IsLost(), DD_OK);
    EXPECT_EQ(target->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
    source->Restore();
    EXPECT_EQ(target->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
}

// SetDisplayMode needs exclusive full-screen cooperation first, and rejects 8 bits. After a 16-bit
// mode the primary takes 320 pixels and a 5-6-5 green mask.
TEST_F(DirectDrawTest, FullScreenModeSetsThePrimaryFormat) {
    EXPECT_EQ(mDD->SetDisplayMode(320, 200, 16), DDERR_NOEXCLUSIVEMODE);
    ASSERT_EQ(mDD->SetCooperativeLevel(nullptr, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    EXPECT_EQ(mDD->SetDisplayMode(320, 200, 8), DDERR_INVALIDMODE);
    ASSERT_EQ(mDD->SetDisplayMode(320, 200, 16), DD_OK);
    IDirectDrawSurface* primary = nullptr;
    ASSERT_EQ(Make(DDSD_CAPS, 0, 0, DDSCAPS_PRIMARYSURFACE, &primary), DD_OK);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    primary->GetSurfaceDesc(&desc);
    EXPECT_EQ(desc.dwWidth, 320u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 16u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwGBitMask, 0x7E0u);
}

}  // namespace

namespace {

// GlDriverFile picks one library from the loaded list. As the cases show, a DRI driver comes
// before a vendor GLX library, which comes before the libGL dispatch library, and no GL library
// gives "". A name directly inside the system directory is cut to its file name; the dri
// subdirectory and /opt paths keep their full path.
TEST(Direct3DIdentityTest, DriverFileIsTheLoadedGlDriverBareInTheSystemDirectory) {
    const std::string system = "/usr/lib/x86_64-linux-gnu";
    struct Case {
        const char* what;
        std::vector<std::string> loaded;
        const char* want;
    } cases[] = {
        {"no GL at all", {"/usr/lib/x86_64-linux-gnu/libc.so.6", "/usr/lib/x86_64-linux-gnu/libSDL2-2.0.so.0"}, ""},
        {"dispatch library only", {"/usr/lib/x86_64-linux-gnu/libGL.so.1"}, "libGL.so.1"},
        {"vendor library before dispatch",
         {"/usr/lib/x86_64-linux-gnu/libGL.so.1", "/usr/lib/x86_64-linux-gnu/libGLX.so.0",
          "/usr/lib/x86_64-linux-gnu/libGLX_nvidia.so.0"},
         "libGLX_nvidia.so.0"},
        {"DRI driver first, outside the system directory: its full path",
         {"/usr/lib/x86_64-linux-gnu/libGL.so.1", "/usr/lib/x86_64-linux-gnu/libGLX_mesa.so.0",
          "/usr/lib/x86_64-linux-gnu/dri/radeonsi_dri.so"},
         "/usr/lib/x86_64-linux-gnu/dri/radeonsi_dri.so"},
        {"vendor library elsewhere", {"/opt/vendor/lib/libGLX_acme.so.1"}, "/opt/vendor/lib/libGLX_acme.so.1"},
    };
    for (const Case& c : cases) EXPECT_EQ(GlDriverFile(c.loaded, system), c.want) << c.what;
    // An empty system directory matches nothing, so the path comes back whole.
    EXPECT_EQ(GlDriverFile({"/usr/lib/x86_64-linux-gnu/libGL.so.1"}, ""), "/usr/lib/x86_64-linux-gnu/libGL.so.1")
        << "without a system directory every name stays whole";
}

// SDL calls Mesa's GL accelerated whatever draws it: the renderer's name tells a graphics
// card from the processor.
TEST(Direct3DIdentityTest, SoftwareRasterizersAreNotHardware) {
    // Each case has SDL's renderer description, its accelerated flag and whether it counts as
    // hardware. The software names are matched without regard to case, and also inside
    // parentheses, as zink's lavapipe shows.
    struct Case {
        const char* description;
        bool accelerated;
        bool want;
    } cases[] = {
        {"opengl: llvmpipe (LLVM 15.0.6, 256 bits)", true, false},
        {"opengl: LLVMPIPE (LLVM 11.0.1, 128 bits)", true, false},
        {"opengl: softpipe", true, false},
        {"opengl: swrast", true, false},
        {"opengl: Software Rasterizer", true, false},
        {"opengl: zink Vulkan 1.3(lavapipe (LLVM 15.0.6, 256 bits))", true, false},
        {"software", false, false},
        {"opengl: AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", true, true},
        {"opengl: Mesa Intel(R) UHD Graphics 620 (KBL GT2)", true, true},
        {"opengl: NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", true, true},
        {"opengl: NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false, false},
    };
    // Without the test allowance, a known software name or a missing accelerated flag rules the
    // renderer out.
    for (const Case& c : cases) {
        EXPECT_EQ(IsHardwareRenderer(c.accelerated, c.description, false), c.want) << c.description;
        // Accepted for tests, an accelerated software rasterizer passes; SDL's own does not.
        EXPECT_EQ(IsHardwareRenderer(c.accelerated, c.description, true), c.accelerated) << c.description;
    }
    // RendererIdentifier gives the same GUID for the same name and flag, and a different one when
    // either changes.
    const GUID asCard = RendererIdentifier("opengl: llvmpipe", true);
    EXPECT_EQ(asCard, RendererIdentifier("opengl: llvmpipe", true));
    EXPECT_FALSE(asCard == RendererIdentifier("opengl: llvmpipe", false));
    EXPECT_FALSE(asCard == RendererIdentifier("opengl: softpipe", true));
}

// GetSystemDirectoryA returns the length without the terminator, and a path with no trailing slash
// unless the path is just "/".
TEST(Direct3DIdentityTest, SystemDirectoryHoldsTheCLibrary) {
    char directory[4096] = {};
    const UINT length = GetSystemDirectoryA(directory, sizeof(directory));
    ASSERT_GT(length, 0u);
    EXPECT_EQ(std::strlen(directory), size_t(length));
    EXPECT_EQ(std::string(directory).back() == '/', length == 1) << "no trailing slash";
    EXPECT_EQ(access((std::string(directory) + "/libc.so.6").c_str(), R_OK), 0) << directory;
    char tiny[2] = {};
    // A buffer too small for the path gets the size needed, terminator included: length + 1.
    EXPECT_EQ(GetSystemDirectoryA(tiny, sizeof(tiny)), length + 1) << "too small: the size needed";
}

}  // namespace
