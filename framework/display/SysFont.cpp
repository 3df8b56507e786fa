// SysFont.cpp - system fonts: creation at a point size, measuring, and drawing through
// two renderings on white and black whose difference gives the coverage.
#include "framework/display/SysFont.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "framework/core/Color.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/display/DisplayHost.h"
#include "framework/graphics/FontData.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "platform/DirectDraw.h"
#include "platform/Gdi.h"

namespace Orvo {

namespace {

// Wraps a system font handle so the rest of the framework can measure and draw with it. Both
// constructors go through CreateGdiFont, which builds the handle at a pixel size and reads height
// and ascent from the device context of the host's main window. DrawString picks a path by
// destination. A surface image gets text drawn straight onto its locked pixels. Any other image
// except the null destination gets the text rendered twice, on white and on black, and
// CoverageFromBackgrounds turns each pixel pair into colour plus alpha before the result is drawn
// as an image. CreateImageFont renders all 256 character codes once into a strip that an ImageFont
// then owns.
constexpr int DESIGN_DPI = 96;

// Only red, green and blue are passed on; the system text calls take no alpha.
win32::COLORREF ColorRef(const Color& color) {
    return win32::RGB(win32::BYTE(color.mRed), win32::BYTE(color.mGreen), win32::BYTE(color.mBlue));
}

// Truncated toward zero, kept within int's range.
int ClampToInt(double value) {
    // Written as a negated comparison so that NaN, which fails every comparison, also lands on
    // INT32_MIN.
    if (!(value > double(INT32_MIN))) return INT32_MIN;
    if (value >= double(INT32_MAX)) return INT32_MAX;
    return int(value);
}

// Creates a 32-bit DIB section and returns its pixel pointer through bits. The negative height
// makes it top-down, so row 0 is first in memory as in a MemoryImage, and each pixel reads as a
// uint32_t with blue in the lowest byte. Returns null on failure.
win32::HBITMAP MakeTopDownDib(win32::HDC dc, int width, int height, void** bits) {
    win32::BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(win32::BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = win32::BI_RGB;
    return win32::CreateDIBSection(dc, &info, win32::DIB_RGB_COLORS, bits, nullptr, 0);
}

// A device context on a surface's pixels, held locked while the context lives.
class SurfaceDC {
public:
    // If the lock fails, no context is made and Get returns null, which callers test before
    // drawing; the destructor then has nothing to undo.
    explicit SurfaceDC(win32::IDirectDrawSurface* surface) : mSurface(surface) {
        mDesc.dwSize = sizeof(mDesc);
        if (surface->Lock(nullptr, &mDesc, win32::DDLOCK_WAIT, nullptr) != win32::DD_OK) return;
        mLocked = true;
        const win32::DDPIXELFORMAT& format = mDesc.ddpfPixelFormat;
        mDC = platform::CreatePixelMemoryDC(mDesc.lpSurface, int(mDesc.dwWidth), int(mDesc.dwHeight), mDesc.lPitch,
                                            int(format.dwRGBBitCount), format.dwRBitMask, format.dwGBitMask,
                                            format.dwBBitMask);
    }
    // The context is deleted before the unlock because it draws into the locked pixel memory,
    // which is only valid until Unlock.
    ~SurfaceDC() {
        if (mDC != nullptr) win32::DeleteDC(mDC);
        if (mLocked) mSurface->Unlock(nullptr);
    }
    // Copies are forbidden so one lock is never released twice.
    SurfaceDC(const SurfaceDC&) = delete;
    SurfaceDC& operator=(const SurfaceDC&) = delete;
    win32::HDC Get() const { return mDC; }

private:
    win32::IDirectDrawSurface* mSurface;
    win32::DDSURFACEDESC mDesc{};
    bool mLocked = false;
    win32::HDC mDC = nullptr;
};

}  // namespace

// Recovers the text colour and its coverage from two renderings. If colour c is drawn with
// coverage a, the white rendering is a*c + (1 - a)*255 and the black one is a*c. So black + 255 -
// white equals 255*a, and black*255 divided by that gives c. Example: c = 200 at half coverage
// gives black 100 and white 228, so divisor = 127, channel = 100*255/127 = 200 and alpha 127.
uint32_t CoverageFromBackgrounds(uint32_t onWhite, uint32_t onBlack) {
    // Equal renderings mean the background never showed through: a fully covered pixel, returned
    // opaque.
    if (onWhite == onBlack) return onWhite | 0xFF000000;
    // White on white and black on black is untouched background, returned fully transparent.
    if ((onWhite & 0xFFFFFF) == 0xFFFFFF && (onBlack & 0xFFFFFF) == 0) return 0;
    uint32_t result = 0;
    uint32_t alpha = 255;
    // Shifts 0, 8 and 16 visit blue, green and red. Alpha is the smallest divisor, so the least
    // covered channel decides. The starting 255 caps a divisor above 255, which occurs when a
    // channel is brighter on black than on white.
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t white = onWhite >> shift & 0xFF;
        const uint32_t black = onBlack >> shift & 0xFF;
        const uint32_t divisor = black + 255 - white;
        // A channel white on white and black on black carries no colour of its own.
        const uint32_t channel = divisor == 0 ? 0 : std::min<uint32_t>(black * 255 / divisor, 255);
        result |= channel << shift;
        alpha = std::min(alpha, divisor);
    }
    return result | alpha << 24;
}

SysFont::SysFont(const std::string& face, int pointSize, bool bold, bool italic, bool underline) {
    CreateGdiFont(DisplayHost::Current(), face, pointSize, 0, bold, italic, underline, false);
}

SysFont::SysFont(DisplayHost* app, const std::string& face, int pointSize, int charSet, bool bold, bool italic,
                 bool underline) {
    CreateGdiFont(app, face, pointSize, charSet, bold, italic, underline, true);
}

// Reads the other font's description back from its handle and creates a fresh handle from it, so
// each object deletes only the handle it made. The measured height and ascent are copied rather
// than measured again.
SysFont::SysFont(const SysFont& other) : Font(other), mApp(other.mApp) {
    win32::LOGFONTA logFont{};
    win32::GetObjectA(other.mHFont, sizeof(logFont), &logFont);
    mHFont = win32::CreateFontIndirectA(&logFont);
    mHeight = other.mHeight;
    mAscent = other.mAscent;
}

SysFont::~SysFont() { win32::DeleteObject(mHFont); }

win32::HWND SysFont::MainWindow() const { return mApp != nullptr ? mApp->mMainWindow : nullptr; }

void SysFont::CreateGdiFont(DisplayHost* app, const std::string& face, int pointSize, int charSet, bool bold,
                            bool italic, bool underline, bool useDisplayResolution) {
    mApp = app;
    // With no host the window is null, and GetDC with a null window gives the screen's context.
    const win32::HWND window = MainWindow();
    win32::HDC dc = win32::GetDC(window);
    // Pixel size is the point size scaled from 72 points per inch: 12 points at 96 dpi is
    // MulDiv(12, 96, 72) = 16. The negative value asks for a character height rather than a cell
    // height.
    const int dpi = useDisplayResolution ? win32::GetDeviceCaps(dc, win32::LOGPIXELSY) : DESIGN_DPI;
    mHFont = win32::CreateFontA(-win32::MulDiv(pointSize, dpi, 72), 0, 0, 0, bold ? win32::FW_BOLD : win32::FW_NORMAL,
                                italic, underline, 0, win32::DWORD(charSet), win32::OUT_TT_PRECIS,
                                win32::CLIP_DEFAULT_PRECIS, win32::ANTIALIASED_QUALITY,
                                win32::DEFAULT_PITCH | win32::FF_DONTCARE, face.c_str());
    // The font is selected only long enough to read its metrics, and the previous object is put
    // back before the context is released.
    win32::HGDIOBJ previous = win32::SelectObject(dc, mHFont);
    win32::TEXTMETRICA metrics{};
    win32::GetTextMetricsA(dc, &metrics);
    win32::SelectObject(dc, previous);
    win32::ReleaseDC(window, dc);
    mHeight = metrics.tmHeight;
    mAscent = metrics.tmAscent;
    mDrawShadow = false;
    mSimulateBold = false;
}

// Measures without drawing: DT_CALCRECT grows the empty rectangle to the text's extent, so its
// right edge is the width. DT_NOPREFIX keeps an ampersand counted as an ordinary character.
int SysFont::StringWidth(const std::string& text) {
    const win32::HWND window = MainWindow();
    win32::HDC dc = win32::GetDC(window);
    win32::HGDIOBJ previous = win32::SelectObject(dc, mHFont);
    win32::RECT rect{0, 0, 0, 0};
    win32::DrawTextExA(dc, text.c_str(), int(text.size()), &rect, win32::DT_CALCRECT | win32::DT_NOPREFIX, nullptr);
    win32::SelectObject(dc, previous);
    win32::ReleaseDC(window, dc);
    return rect.right;
}

Font* SysFont::Duplicate() { return new SysFont(*this); }

// x and y are the top-left of the text. The shadow goes first so the coloured passes are drawn
// over it.
void SysFont::DrawPasses(win32::HDC dc, int x, int y, const std::string& text, const Color& color) const {
    const int count = int(text.size());
    if (mDrawShadow) {
        win32::SetTextColor(dc, 0);
        win32::TextOutA(dc, x + 1, y + 1, text.c_str(), count);
        if (mSimulateBold) win32::TextOutA(dc, x + 2, y + 1, text.c_str(), count);
    }
    win32::SetTextColor(dc, ColorRef(color));
    win32::TextOutA(dc, x, y, text.c_str(), count);
    if (mSimulateBold) win32::TextOutA(dc, x + 1, y, text.c_str(), count);
}

// Surface images are drawn in place, the shared null destination draws nothing, and any other
// destination goes through the two-background rendering.
void SysFont::DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color, const Rect& clip) {
    if (auto* surfaceImage = dynamic_cast<DDImage*>(g->mDestImage)) {
        DrawIntoSurface(surfaceImage, g, x, y, text, color, clip);
        return;
    }
    if (g->mDestImage == &gNullDestImage) return;
    DrawIntoMemoryImage(g, x, y, text, color);
}

void SysFont::DrawIntoSurface(DDImage* image, Graphics* g, int x, int y, const std::string& text, const Color& color,
                              const Rect& clip) {
    win32::IDirectDrawSurface* surface = image->GetSurface();
    // An image without a surface has nothing to draw on.
    if (surface == nullptr) return;
    // The text service draws on the surface itself, so a held lock is lent to it.
    const bool wasLocked = image->mLockCount > 0;
    if (wasLocked) image->mSurface->Unlock(nullptr);
    // When drawing on the screen surface in 3D mode, the current 3D scene is closed before the
    // system text calls touch that surface.
    if (mApp != nullptr && mApp->IsScreenImage(image) &&
        mApp->Is3DMode() && mApp->mDisplayInterface != nullptr && mApp->mDisplayInterface->mD3DInterface != nullptr) {
        mApp->mDisplayInterface->mD3DInterface->CloseScene();
    }
    bool drawn = false;
    {
        SurfaceDC surfaceDC(surface);
        win32::HDC dc = surfaceDC.Get();
        drawn = dc != nullptr;
        if (drawn) {
            win32::HGDIOBJ previous = win32::SelectObject(dc, mHFont);
            win32::SetBkMode(dc, win32::TRANSPARENT);
            // The clip rectangle is applied as given, in surface coordinates; only the text
            // position is shifted by the graphics translation.
            win32::IntersectClipRect(dc, clip.mX, clip.mY, clip.mX + clip.mWidth, clip.mY + clip.mHeight);
            const double left = double(x) + g->mTransX;
            // y is the baseline, so the top of the text is y - ascent + 1: y = 100 with ascent 12
            // puts the top at row 89. Positions are summed in double and clamped, so a large
            // translation cannot overflow int.
            const double top = double(y) - mAscent + 1 + g->mTransY;
            const int count = int(text.size());
            auto pass = [&](int dx, int dy) {
                win32::TextOutA(dc, ClampToInt(left + dx), ClampToInt(top + dy), text.c_str(), count);
            };
            if (mDrawShadow) {
                win32::SetTextColor(dc, 0);
                pass(1, 1);
                if (mSimulateBold) pass(2, 1);
            }
            win32::SetTextColor(dc, ColorRef(color));
            pass(0, 0);
            if (mSimulateBold) pass(1, 0);
            win32::SelectObject(dc, previous);
        }
    }
    // Only pixels the text changed make the memory copy stale.
    if (drawn) image->DiscardMemoryPixels();
    // The lock is taken again into the image's own locked descriptor, so the pixel pointer it
    // holds is the one now valid.
    if (wasLocked) image->mSurface->Lock(nullptr, &image->mLockedSurfaceDesc, win32::DDLOCK_WAIT, nullptr);
}

// Renders the same passes into two bitmaps of the string's width and the font's height, one filled
// white and one black. Each pixel pair is then turned into colour and alpha, and the result is
// drawn as an image.
void SysFont::DrawIntoMemoryImage(Graphics* g, int x, int y, const std::string& text, const Color& color) {
    const int width = StringWidth(text);
    const int height = mHeight;
    if (width <= 0 || height <= 0) return;  // nothing to render, and no empty bitmaps

    win32::HDC dc = win32::CreateCompatibleDC(nullptr);
    win32::HGDIOBJ previousFont = win32::SelectObject(dc, mHFont);
    void* whiteBits = nullptr;
    void* blackBits = nullptr;
    win32::HBITMAP onWhite = MakeTopDownDib(dc, width, height, &whiteBits);
    win32::HBITMAP onBlack = MakeTopDownDib(dc, width, height, &blackBits);
    // If either bitmap is missing, drawing is skipped; both handles still go through the cleanup
    // below.
    if (onWhite != nullptr && onBlack != nullptr) {
        const win32::RECT all{0, 0, width, height};
        const std::pair<win32::HBITMAP, int> passes[] = {{onWhite, win32::WHITE_BRUSH}, {onBlack, win32::BLACK_BRUSH}};
        for (const auto& [bitmap, brush] : passes) {
            win32::HGDIOBJ previousBitmap = win32::SelectObject(dc, bitmap);
            win32::FillRect(dc, &all, static_cast<win32::HBRUSH>(win32::GetStockObject(brush)));
            win32::SetBkMode(dc, win32::TRANSPARENT);
            DrawPasses(dc, 0, 0, text, color);
            // Each bitmap is deselected before the next is selected and before deletion, since a
            // bitmap still selected into a context cannot be deleted.
            win32::SelectObject(dc, previousBitmap);
        }
        MemoryImage image;
        image.Create(width, height);
        uint32_t* pixels = image.GetBits();
        const auto* white = static_cast<const uint32_t*>(whiteBits);
        const auto* black = static_cast<const uint32_t*>(blackBits);
        // The size check keeps the loop inside the image if Create gave it other dimensions or no
        // pixels.
        if (pixels != nullptr && image.mWidth == width && image.mHeight == height) {
            for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
                pixels[i] = CoverageFromBackgrounds(white[i], black[i]);
            }
            image.BitsChanged();
            // One pixel higher than text on a surface: the top of the text at y - ascent.
            g->DrawImage(&image, x, ClampToInt(double(y) - mAscent));
        }
    }
    win32::DeleteObject(onWhite);
    win32::DeleteObject(onBlack);
    win32::SelectObject(dc, previousFont);
    win32::DeleteDC(dc);
}

// Draws every character code in its own cell of a strip 257 cells wide and twice the font height,
// white on black, so any channel of the result is the glyph's coverage. Example: a 'W' 10 pixels
// wide gives cells of 20 with glyphs started 5 pixels in, so the strip is 5140 wide. With height
// 16 it is 32 high and glyphs start at row 8. The margins hold parts of a glyph that overhang its
// cell.
ImageFont* SysFont::CreateImageFont() {
    const int cell = 2 * CharWidth('W');
    const int xOffset = cell / 4;
    const int yOffset = mHeight / 2;
    const int64_t width = int64_t(cell) * 257;
    const int64_t height = int64_t(mHeight) * 2;
    // The width is computed in 64 bits so that a very wide cell is rejected instead of wrapping.
    if (cell <= 0 || height <= 0 || width > INT32_MAX) return nullptr;

    win32::HDC dc = win32::CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    win32::HBITMAP dib = MakeTopDownDib(dc, int(width), int(height), &bits);
    if (dib == nullptr) {
        win32::DeleteDC(dc);
        return nullptr;
    }
    win32::HGDIOBJ previousBitmap = win32::SelectObject(dc, dib);
    win32::HGDIOBJ previousFont = win32::SelectObject(dc, mHFont);
    win32::HGDIOBJ previousBrush = win32::SelectObject(dc, win32::GetStockObject(win32::BLACK_BRUSH));
    // Rectangle fills with the selected black brush, giving the black background.
    win32::Rectangle(dc, 0, 0, int(width), int(height));
    win32::SetBkMode(dc, win32::TRANSPARENT);
    win32::SetTextColor(dc, 0xFFFFFF);
    for (int code = 0; code < 256; ++code) {
        const char ch = char(code);
        win32::TextOutA(dc, xOffset + code * cell, yOffset, &ch, 1);
    }
    // Pending drawing is finished before the DIB's bits are read directly.
    win32::GdiFlush();
    win32::SelectObject(dc, previousBrush);
    win32::SelectObject(dc, previousFont);
    win32::SelectObject(dc, previousBitmap);

    // White glyphs with the rendered coverage as alpha.
    auto image = std::make_unique<MemoryImage>(mApp);
    image->Create(int(width), int(height));
    if (image->mWidth == int(width) && image->mHeight == int(height)) {
        const auto* rendered = static_cast<const uint32_t*>(bits);
        uint32_t* pixels = image->GetBits();
        // The blue byte of the white-on-black rendering serves as alpha.
        for (size_t i = 0; i < image->PixelCount(); ++i) pixels[i] = (rendered[i] & 0xFF) << 24 | 0xFFFFFF;
        image->BitsChanged();
    }
    win32::DeleteObject(dib);
    win32::DeleteDC(dc);

    // The image stays in the unique pointer until the layer is marked as its owner, and only then
    // is released.
    auto* font = new ImageFont(image.get());
    // The font's data keeps the image for as long as any copy of the font lives: its layer's
    // handle owns it.
    FontData* data = font->mFontData;
    FontLayer& layer = data->mLayerList.front();
    layer.mImage.mOwnsUnshared = true;
    image.release();
    layer.mAscent = mAscent;
    layer.mHeight = mHeight;
    // Each character's rectangle is its whole cell, and the offset moves the drawn cell back by
    // the margins, so the glyph lands where it was rendered relative to the pen. The advance comes
    // from this font's own character widths.
    for (int code = 0; code < 256; ++code) {
        CharData& charData = layer.mCharData[code];
        charData.mImageRect = Rect(code * cell, 0, cell, int(height));
        charData.mWidth = CharWidth(char(code));
        charData.mOffset = Point(-xOffset, -yOffset);
    }
    // The active layers are rebuilt only after the character data is set.
    font->RebuildActiveLayers();
    font->mActiveLayersValid = true;
    return font;
}

}  // namespace Orvo
