// displaydemo - opens the display in a 320 x 240 window and presents a test pattern every
// frame: four coloured quadrants, a checkered tile that slides across and the software
// cursor going round. With --still nothing moves (tile at (144, 104), cursor at (40, 40)),
// so a screen grab can be checked pixel by pixel.
// With --fullscreen the display takes the screen: a 320 x 240 mode, scaled to the desktop.
// Usage: displaydemo [--still] [--fullscreen] [--seconds N]   (N = 0: until closed)
// Prints "ready X Y" once the first frame is on the screen, X and Y being the client
// area's screen position.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/core/Color.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/Graphics.h"
#include "tools/DemoWindow.h"

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
constexpr int TILE = 32;
constexpr int CURSOR = 16;

// An opaque image of the given size whose pixels come from `colour`.
template <typename ColourOf>
std::unique_ptr<Orvo::DDImage> MakeImage(Orvo::DDInterface& display, int width, int height, ColourOf colour) {
    std::vector<uint32_t> bits(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) bits[size_t(y * width + x)] = 0xFF000000u | colour(x, y);
    }
    auto image = std::make_unique<Orvo::DDImage>(&display);
    image->SetBits(bits.data(), width, height);
    return image;
}

void DrawFrame(Orvo::DDInterface& display, Orvo::Image* tile, int tileX, int tileY) {
    Orvo::Graphics g(display.GetScreenImage());
    const struct {
        int x, y;
        Orvo::Color color;
    } quadrants[] = {{0, 0, Orvo::Color(255, 0, 0)},
                     {WIDTH / 2, 0, Orvo::Color(0, 255, 0)},
                     {0, HEIGHT / 2, Orvo::Color(0, 0, 255)},
                     {WIDTH / 2, HEIGHT / 2, Orvo::Color(255, 255, 255)}};
    for (const auto& q : quadrants) {
        g.SetColor(q.color);
        g.FillRect(q.x, q.y, WIDTH / 2, HEIGHT / 2);
    }
    g.DrawImage(tile, tileX, tileY);
}

}  // namespace

int main(int argc, char** argv) {
    bool still = false;
    bool fullScreen = false;
    int seconds = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--still") == 0) {
            still = true;
        } else if (std::strcmp(argv[i], "--fullscreen") == 0) {
            fullScreen = true;
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: displaydemo [--still] [--fullscreen] [--seconds N]\n");
            return 2;
        }
    }

    tools::DemoWindow demo("displaydemo", "DisplayDemo", "Display Demo", WIDTH, HEIGHT);
    demo.App().mFullScreenDepth = 32;
    if (!demo.Open(!fullScreen, "Failed to initialize DirectDraw:")) return 1;
    Orvo::DDInterface& display = demo.Display();

    auto tile = MakeImage(display, TILE, TILE,
                          [](int x, int y) { return ((x / 8 + y / 8) % 2 == 0) ? 0xFFFF00u : 0xFF00FFu; });
    auto cursor = MakeImage(display, CURSOR, CURSOR, [](int, int) { return 0x00FFFFu; });
    display.SetCursorImage(cursor.get());

    const int code = demo.Run(seconds, [&](int frame) {
        const int tileX = still ? 144 : (frame * 2) % (WIDTH - TILE);
        const double angle = still ? 0 : frame * 0.05;
        DrawFrame(display, tile.get(), tileX, 104);
        display.mCursorX = still ? 40 : int(WIDTH / 2 + 80 * std::cos(angle));
        display.mCursorY = still ? 40 : int(HEIGHT / 2 + 80 * std::sin(angle));
    });
    display.SetCursorImage(nullptr);
    return code;
}
