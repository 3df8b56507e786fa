// SysFont.h - a font rendered by the system's text service: metrics taken once from the
// device context of the application's main window, text measured and drawn per call.
#pragma once

#include <string>

#include "framework/graphics/Font.h"
#include "platform/Win32Types.h"

namespace Orvo {

class DDImage;
class ImageFont;
class DisplayHost;

class SysFont : public Font {
public:
    win32::HFONT mHFont = nullptr;  // owned
    DisplayHost* mApp = nullptr;    // lends its main window's device context; not owned
    bool mDrawShadow = false;       // a black copy one pixel right and down, under the text
    bool mSimulateBold = false;     // every pass drawn again one pixel further right

    // Sized for 96 dots per inch, character set 0, on the global application.
    SysFont(const std::string& face, int pointSize, bool bold = false, bool italic = false, bool underline = false);
    // Sized for the display's resolution.
    SysFont(DisplayHost* app, const std::string& face, int pointSize, int charSet, bool bold = false,
            bool italic = false, bool underline = false);
    // A new font object of the same description; shadow and simulated bold are off.
    SysFont(const SysFont& other);
    SysFont& operator=(const SysFont&) = delete;
    ~SysFont() override;

    int StringWidth(const std::string& text) override;
    void DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                    const Rect& clip) override;
    Font* Duplicate() override;

    // A bitmap font holding all 256 characters of this font, owned by the caller.
    ImageFont* CreateImageFont();

private:
    void CreateGdiFont(DisplayHost* app, const std::string& face, int pointSize, int charSet, bool bold, bool italic,
                       bool underline, bool useDisplayResolution);
    win32::HWND MainWindow() const;
    // The shadow and text passes of one text into a device context, at an extra offset.
    void DrawPasses(win32::HDC dc, int x, int y, const std::string& text, const Color& color) const;
    void DrawIntoMemoryImage(Graphics* g, int x, int y, const std::string& text, const Color& color);
    void DrawIntoSurface(DDImage* image, Graphics* g, int x, int y, const std::string& text, const Color& color,
                         const Rect& clip);
};

// The pixel of a text rendered on a white and on a black background, as colour with the
// coverage in alpha (both 32-bit, blue in the lowest byte).
uint32_t CoverageFromBackgrounds(uint32_t onWhite, uint32_t onBlack);

}  // namespace Orvo
