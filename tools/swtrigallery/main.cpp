// swtrigallery - shows the software triangle rasterizer in a 320 x 240 window, one panel
// each: a nearest-sampled checker texture (top left), a bilinearly filtered image drawn by
// matrix (top right, plain and rotated), a half-transparent texture blended over blue
// (bottom left) and vertex-coloured triangles, flat and shaded (bottom right).
// Usage: swtrigallery [--seconds N]   (N = 0: until closed)
// Prints "ready X Y" once the first frame is on the screen, X and Y being the client
// area's screen position.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/AffineTransform.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/swtri/SWTri.h"
#include "tools/DemoWindow.h"

using Orvo::Color;
using Orvo::Rect;
using Orvo::TriangleVertex;

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;

template <typename TexelOf>
std::unique_ptr<Orvo::MemoryImage> MakeTexture(int width, int height, TexelOf texel) {
    std::vector<uint32_t> bits(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) bits[size_t(y * width + x)] = texel(x, y);
    }
    auto image = std::make_unique<Orvo::MemoryImage>();
    image->SetBits(bits.data(), width, height);
    return image;
}

// Two triangles covering the rectangle, u and v running 0 to 1 across it.
void Quad(TriangleVertex (&out)[2][3], float x, float y, float w, float h) {
    out[0][0] = TriangleVertex(x, y, 0, 0);
    out[0][1] = TriangleVertex(x + w, y, 1, 0);
    out[0][2] = TriangleVertex(x, y + h, 0, 1);
    out[1][0] = TriangleVertex(x + w, y, 1, 0);
    out[1][1] = TriangleVertex(x + w, y + h, 1, 1);
    out[1][2] = TriangleVertex(x, y + h, 0, 1);
}

struct Textures {
    std::unique_ptr<Orvo::MemoryImage> checker, plain, glass;
};

void DrawFrame(Orvo::DDInterface& display, const Textures& textures) {
    Orvo::DDImage* screen = display.GetScreenImage();
    const Rect all(0, 0, WIDTH, HEIGHT);
    {
        Orvo::Graphics g(screen);
        g.SetColor(Color(40, 40, 40));
        g.FillRect(0, 0, WIDTH, HEIGHT);
        g.SetColor(Color(0, 0, 255));
        g.FillRect(0, 120, 160, 120);
    }
    // Nearest texels: a 4 x 4 checker, each texel 16 x 16 pixels.
    TriangleVertex quad[2][3];
    Quad(quad, 40, 28, 64, 64);
    screen->BlitTriangles(textures.checker.get(), quad, 2, all, Color::White, 0, 0, 0, false);

    // Bilinear: the plain image at its own size (every pixel on a texel centre), and the
    // checker enlarged and turned.
    Orvo::AffineTransform identity;
    screen->BlitMatrix(textures.plain.get(), 200, 40, identity, all, Color::White, 0, Rect(0, 0, 48, 48), true);
    Orvo::AffineTransform turned;
    turned.Scale(6, 6);
    turned.RotateDegrees(30);
    screen->BlitMatrix(textures.checker.get(), 270, 75, turned, all, Color::White, 0, Rect(0, 0, 4, 4), true);

    // Blended: white at alpha 128 over the blue panel.
    Quad(quad, 30, 150, 100, 60);
    screen->BlitTriangles(textures.glass.get(), quad, 2, all, Color::White, 0, 0, 0, false);

    // Vertex colours: a flat opaque triangle and a shaded one.
    const TriangleVertex flat[1][3] = {
        {{170, 130, 0, 0, 0xFF20C040}, {230, 130, 0, 0, 0xFF20C040}, {170, 200, 0, 0, 0xFF20C040}}};
    screen->BlitTriangles(nullptr, flat, 1, all, Color::White, 0, 0, 0, false);
    const TriangleVertex shaded[1][3] = {
        {{310, 135, 0, 0, 0xFFFF0000}, {310, 230, 0, 0, 0xFF00FF00}, {220, 230, 0, 0, 0xFF0000FF}}};
    screen->BlitTriangles(nullptr, shaded, 1, all, Color::White, 0, 0, 0, false);
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: swtrigallery [--seconds N]\n");
            return 2;
        }
    }
    // The table starts empty; this program draws with every built-in draw function.
    Orvo::SWTri_AddAllDrawTriFuncs();

    tools::DemoWindow demo("swtrigallery", "SWTriGallery", "Software Triangles", WIDTH, HEIGHT);
    if (!demo.Open(true, "swtrigallery: no display:")) return 1;

    Textures textures;
    textures.checker = MakeTexture(4, 4, [](int x, int y) { return (x + y) % 2 == 0 ? 0xFF2060A0u : 0xFFE0C040u; });
    textures.plain = MakeTexture(48, 48, [](int, int) { return 0xFFC86432u; });
    textures.glass = MakeTexture(8, 8, [](int, int) { return 0x80FFFFFFu; });
    return demo.Run(seconds, [&](int) { DrawFrame(demo.Display(), textures); });
}
