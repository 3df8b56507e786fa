// PeerTable.cpp - the drawing routines side by side with two software compositors, pixman
// and SDL's surface blitter, on the same scenes in one run: an 800 x 600 32-bit frame and
// 32 x 32 tiles edge to edge (straight alpha for us, the same pictures premultiplied for
// pixman). Prints our time, each peer's time and the ratio to the faster peer (above 1:
// we are slower). Run by hand: build/release/bench/PeerTable.
#include <SDL.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchScreen.h"
#include "bench/ImageDecodePeers.h"
#include "framework/display/DDImage.h"
#include "framework/graphics/MemoryImage.h"

using namespace Orvo;
using benchsupport::SCREEN_HEIGHT;
using benchsupport::SCREEN_WIDTH;

namespace {

constexpr int TILE = 32;
constexpr int TILE_COLUMNS = SCREEN_WIDTH / TILE;
constexpr int TILE_ROWS = SCREEN_HEIGHT / TILE;

// Milliseconds of one call: the fastest of seven batches, each long enough to time.
double TimeOf(const std::function<void()>& work) {
    using Clock = std::chrono::steady_clock;
    work();
    int repeats = 1;
    for (;;) {
        const auto start = Clock::now();
        for (int i = 0; i < repeats; ++i) work();
        if (Clock::now() - start > std::chrono::milliseconds(30)) break;
        repeats *= 2;
    }
    double best = 1e300;
    for (int batch = 0; batch < 7; ++batch) {
        const auto start = Clock::now();
        for (int i = 0; i < repeats; ++i) work();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count() / repeats);
    }
    return best;
}

// Ground tiles are opaque; sprite tiles have a transparent border and a soft edge.
std::vector<uint32_t> TilePixels(bool sprite) {
    std::vector<uint32_t> pixels(TILE * TILE);
    std::mt19937 random(2);
    for (int y = 0; y < TILE; ++y) {
        for (int x = 0; x < TILE; ++x) {
            const int edge = std::min(std::min(x, y), std::min(TILE - 1 - x, TILE - 1 - y));
            const uint32_t alpha = !sprite ? 0xFF : (edge < 4 ? 0 : (edge < 5 ? 0x80 : 0xFF));
            pixels[size_t(y) * TILE + size_t(x)] = (alpha << 24) | (random() & 0xFFFFFF);
        }
    }
    return pixels;
}

std::vector<uint32_t> ScreenPixels() {
    std::vector<uint32_t> pixels(size_t(SCREEN_WIDTH) * SCREEN_HEIGHT);
    std::mt19937 random(1);
    for (uint32_t& p : pixels) p = 0xFF000000u | (random() & 0xFFFFFF);
    return pixels;
}

std::vector<uint32_t> Premultiplied(const std::vector<uint32_t>& pixels) {
    std::vector<uint32_t> out(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t a = pixels[i] >> 24;
        auto channel = [&](int shift) { return ((pixels[i] >> shift & 0xFF) * a + 127) / 255 << shift; };
        out[i] = a << 24 | channel(16) | channel(8) | channel(0);
    }
    return out;
}

template <typename Draw>
void EachTile(const Draw& draw) {
    for (int y = 0; y < TILE_ROWS; ++y)
        for (int x = 0; x < TILE_COLUMNS; ++x) draw(x * TILE, y * TILE);
}

// pixman's side: a destination frame and the tiles, premultiplied.
struct PixmanScene {
    PixmanScene(const std::vector<uint32_t>& screen, const std::vector<uint32_t>& ground,
                const std::vector<uint32_t>& sprite)
        : frame(screen), groundPixels(ground), spritePixels(Premultiplied(sprite)) {
        dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, SCREEN_WIDTH, SCREEN_HEIGHT, frame.data(), SCREEN_WIDTH * 4);
        groundImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, TILE, TILE, groundPixels.data(), TILE * 4);
        spriteImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, TILE, TILE, spritePixels.data(), TILE * 4);
        const pixman_color_t half{uint16_t(40 * 128 / 255 * 257), uint16_t(80 * 128 / 255 * 257),
                                  uint16_t(120 * 128 / 255 * 257), uint16_t(128 * 257)};
        halfSolid = pixman_image_create_solid_fill(&half);
    }
    ~PixmanScene() {
        pixman_image_unref(dest);
        pixman_image_unref(groundImage);
        pixman_image_unref(spriteImage);
        pixman_image_unref(halfSolid);
    }
    void Tiles(pixman_op_t op, pixman_image_t* tile) {
        EachTile([&](int x, int y) { pixman_image_composite32(op, tile, nullptr, dest, 0, 0, 0, 0, x, y, TILE, TILE); });
    }
    void Fill() {
        const pixman_color_t colour{uint16_t(40 * 257), uint16_t(80 * 257), uint16_t(120 * 257), 0xFFFF};
        const pixman_rectangle16_t all{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, dest, &colour, 1, &all);
    }
    void HalfFill() {
        pixman_image_composite32(PIXMAN_OP_OVER, halfSolid, nullptr, dest, 0, 0, 0, 0, 0, 0, SCREEN_WIDTH,
                                 SCREEN_HEIGHT);
    }

    std::vector<uint32_t> frame, groundPixels, spritePixels;
    pixman_image_t* dest;
    pixman_image_t* groundImage;
    pixman_image_t* spriteImage;
    pixman_image_t* halfSolid;
};

// SDL's side: software surfaces and a software renderer for the blended fill.
struct SdlScene {
    SdlScene(const std::vector<uint32_t>& screen, const std::vector<uint32_t>& ground,
             const std::vector<uint32_t>& sprite)
        : frame(screen), groundPixels(ground), spritePixels(sprite) {
        dest = SDL_CreateRGBSurfaceWithFormatFrom(frame.data(), SCREEN_WIDTH, SCREEN_HEIGHT, 32, SCREEN_WIDTH * 4,
                                                  SDL_PIXELFORMAT_ARGB8888);
        groundSurface = SDL_CreateRGBSurfaceWithFormatFrom(groundPixels.data(), TILE, TILE, 32, TILE * 4,
                                                           SDL_PIXELFORMAT_ARGB8888);
        spriteSurface = SDL_CreateRGBSurfaceWithFormatFrom(spritePixels.data(), TILE, TILE, 32, TILE * 4,
                                                           SDL_PIXELFORMAT_ARGB8888);
        SDL_SetSurfaceBlendMode(groundSurface, SDL_BLENDMODE_NONE);
        renderer = SDL_CreateSoftwareRenderer(dest);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    }
    ~SdlScene() {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(dest);
        SDL_FreeSurface(groundSurface);
        SDL_FreeSurface(spriteSurface);
    }
    void Tiles(SDL_Surface* tile, SDL_BlendMode mode) {
        SDL_SetSurfaceBlendMode(tile, mode);
        EachTile([&](int x, int y) {
            SDL_Rect to{x, y, TILE, TILE};
            SDL_BlitSurface(tile, nullptr, dest, &to);
        });
    }
    void Fill() { SDL_FillRect(dest, nullptr, 0xFF285078u); }
    void HalfFill() {
        SDL_SetRenderDrawColor(renderer, 40, 80, 120, 128);
        SDL_RenderFillRect(renderer, nullptr);
    }

    std::vector<uint32_t> frame, groundPixels, spritePixels;
    SDL_Surface* dest;
    SDL_Surface* groundSurface;
    SDL_Surface* spriteSurface;
    SDL_Renderer* renderer;
};

// A stretched sprite picture: ours straight, pixman's premultiplied with a nearest filter
// and the scale in its transform, SDL's through its scaled blit.
struct StretchScene {
    StretchScene(int width, int height) : srcWidth(width), srcHeight(height) {
        std::mt19937 random(3);
        pixels.resize(size_t(width) * height);
        for (uint32_t& p : pixels) {
            const uint32_t roll = random() % 10;
            p = (roll < 5 ? 0xFFu : (roll < 9 ? 0u : 0x80u)) << 24 | (random() & 0xFFFFFF);
        }
        premultiplied = Premultiplied(pixels);
        image.SetBits(pixels.data(), width, height, true);
        pixmanImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, premultiplied.data(), width * 4);
        pixman_image_set_filter(pixmanImage, PIXMAN_FILTER_NEAREST, nullptr, 0);
        surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
        SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_BLEND);
    }
    ~StretchScene() {
        pixman_image_unref(pixmanImage);
        SDL_FreeSurface(surface);
    }
    void Pixman(pixman_image_t* dest, int width, int height) {
        pixman_transform_t scale;
        pixman_transform_init_scale(&scale, pixman_double_to_fixed(double(srcWidth) / width),
                                    pixman_double_to_fixed(double(srcHeight) / height));
        pixman_image_set_transform(pixmanImage, &scale);
        pixman_image_composite32(PIXMAN_OP_OVER, pixmanImage, nullptr, dest, 0, 0, 0, 0, 0, 0, width, height);
    }
    void Sdl(SDL_Surface* dest, int width, int height) {
        SDL_Rect to{0, 0, width, height};
        SDL_BlitScaled(surface, nullptr, dest, &to);
    }

    int srcWidth, srcHeight;
    std::vector<uint32_t> pixels, premultiplied;
    MemoryImage image{nullptr};
    pixman_image_t* pixmanImage;
    SDL_Surface* surface;
};

// Tinted and alpha-modulated sprite tiles. pixman has no colour modulation of its own:
// each tile is first multiplied by the colour (a solid mask with component alpha) into a
// scratch tile, then laid over; the alpha modulation is one pass with a solid mask. SDL
// modulates in its blitter.
struct ModulatedSprites {
    static constexpr int RED = 255, GREEN = 160, BLUE = 96, HALF = 128;

    ModulatedSprites(PixmanScene& pixmanScene, SdlScene& sdlScene) : pixman(pixmanScene), sdl(sdlScene) {
        scratch = pixman_image_create_bits(PIXMAN_a8r8g8b8, TILE, TILE, nullptr, TILE * 4);
        const pixman_color_t tint{uint16_t(RED * 257), uint16_t(GREEN * 257), uint16_t(BLUE * 257), 0xFFFF};
        tintMask = pixman_image_create_solid_fill(&tint);
        pixman_image_set_component_alpha(tintMask, 1);
        const pixman_color_t half{0, 0, 0, uint16_t(HALF * 257)};
        halfMask = pixman_image_create_solid_fill(&half);
    }
    ~ModulatedSprites() {
        pixman_image_unref(scratch);
        pixman_image_unref(tintMask);
        pixman_image_unref(halfMask);
    }
    void PixmanTinted() {
        EachTile([&](int x, int y) {
            pixman_image_composite32(PIXMAN_OP_SRC, pixman.spriteImage, tintMask, scratch, 0, 0, 0, 0, 0, 0, TILE, TILE);
            pixman_image_composite32(PIXMAN_OP_OVER, scratch, nullptr, pixman.dest, 0, 0, 0, 0, x, y, TILE, TILE);
        });
    }
    void PixmanHalf() {
        EachTile([&](int x, int y) {
            pixman_image_composite32(PIXMAN_OP_OVER, pixman.spriteImage, halfMask, pixman.dest, 0, 0, 0, 0, x, y, TILE,
                                     TILE);
        });
    }
    void SdlTinted() {
        SDL_SetSurfaceColorMod(sdl.spriteSurface, RED, GREEN, BLUE);
        sdl.Tiles(sdl.spriteSurface, SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceColorMod(sdl.spriteSurface, 255, 255, 255);
    }
    void SdlHalf() {
        SDL_SetSurfaceAlphaMod(sdl.spriteSurface, HALF);
        sdl.Tiles(sdl.spriteSurface, SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceAlphaMod(sdl.spriteSurface, 255);
    }

    PixmanScene& pixman;
    SdlScene& sdl;
    pixman_image_t* scratch;
    pixman_image_t* tintMask;
    pixman_image_t* halfMask;
};

// The same opaque tiles copied row by row with memcpy: the floor for a tile copy.
double MemcpyTiles(std::vector<uint32_t>& screen, const std::vector<uint32_t>& tile) {
    return TimeOf([&] {
        EachTile([&](int x, int y) {
            for (int row = 0; row < TILE; ++row) {
                std::memcpy(&screen[size_t(y + row) * SCREEN_WIDTH + size_t(x)], &tile[size_t(row) * TILE],
                            TILE * sizeof(uint32_t));
            }
        });
    });
}

struct Row {
    std::string work;
    std::string route;
    double ours;
    double pixman;  // < 0: no such peer
    double sdl;
};

void PrintTable(const std::vector<Row>& rows) {
    std::printf("%-28s %-20s %10s %10s %10s %8s\n", "work", "route", "ours ms", "pixman ms", "SDL ms", "ratio");
    for (const Row& row : rows) {
        double best = 1e300;
        if (row.pixman > 0) best = std::min(best, row.pixman);
        if (row.sdl > 0) best = std::min(best, row.sdl);
        auto cell = [](double ms) { return ms > 0 ? std::to_string(ms).substr(0, 7) : std::string("-"); };
        std::printf("%-28s %-20s %10.3f %10s %10s %7.2fx\n", row.work.c_str(), row.route.c_str(), row.ours,
                    cell(row.pixman).c_str(), cell(row.sdl).c_str(), row.ours / best);
    }
}


// ---- the filtered stretch and the rotated sprite

// The filtered stretch against pixman's bilinear filter on the same pictures.
double PixmanBilinear(StretchScene& scene, pixman_image_t* dest, int width, int height) {
    pixman_image_t* picture = pixman_image_create_bits(PIXMAN_a8r8g8b8, scene.srcWidth, scene.srcHeight,
                                                       scene.premultiplied.data(), scene.srcWidth * 4);
    pixman_image_set_filter(picture, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(double(scene.srcWidth) / width),
                                pixman_double_to_fixed(double(scene.srcHeight) / height));
    pixman_image_set_transform(picture, &scale);
    const double ms = TimeOf([&] {
        pixman_image_composite32(PIXMAN_OP_OVER, picture, nullptr, dest, 0, 0, 0, 0, 0, 0, width, height);
    });
    pixman_image_unref(picture);
    return ms;
}

void AddSlowStretchRows(std::vector<Row>& rows, MemoryImage& screen, pixman_image_t* pixmanDest) {
    StretchScene small(SCREEN_WIDTH / 2, SCREEN_HEIGHT / 2), large(SCREEN_WIDTH, SCREEN_HEIGHT);
    const Rect whole(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    auto stretch = [&](StretchScene& scene, int width, int height) {
        return [&screen, &scene, width, height, whole] {
            screen.BlitStretched(&scene.image, Rect(0, 0, width, height), Rect(0, 0, scene.srcWidth, scene.srcHeight),
                                 whole, Color::White, DRAW_MODE_NORMAL, false);
        };
    };
    rows.push_back({"SlowStretchBlit 2x up", "MemoryImage", TimeOf(stretch(small, SCREEN_WIDTH, SCREEN_HEIGHT)),
                    PixmanBilinear(small, pixmanDest, SCREEN_WIDTH, SCREEN_HEIGHT), -1});
    rows.push_back({"SlowStretchBlit 0.5x down", "MemoryImage",
                    TimeOf(stretch(large, SCREEN_WIDTH / 2, SCREEN_HEIGHT / 2)),
                    PixmanBilinear(large, pixmanDest, SCREEN_WIDTH / 2, SCREEN_HEIGHT / 2), -1});
}

constexpr int SPRITE = 128;
constexpr double ANGLE_DEGREES = 30.0;
constexpr int SPRITE_X = 336, SPRITE_Y = 236;

// A 128 x 128 sprite with a transparent rim and a soft edge around an opaque middle.
std::vector<uint32_t> RotatedSpritePixels() {
    std::vector<uint32_t> pixels(size_t(SPRITE) * SPRITE);
    std::mt19937 random(4);
    for (int y = 0; y < SPRITE; ++y) {
        for (int x = 0; x < SPRITE; ++x) {
            const int edge = std::min(std::min(x, y), std::min(SPRITE - 1 - x, SPRITE - 1 - y));
            const uint32_t alpha = edge < 8 ? 0 : (edge < 12 ? 0x80 : 0xFF);
            pixels[size_t(y) * SPRITE + size_t(x)] = (alpha << 24) | (random() & 0xFFFFFF);
        }
    }
    return pixels;
}

// SDL's renderer drawing the sprite rotated into a software surface of the given format,
// filtering as ours does (bilinear).
double SdlRotated(const std::vector<uint32_t>& sprite, const std::vector<uint32_t>& screen, Uint32 format) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_Surface* dest = SDL_CreateRGBSurfaceWithFormat(0, SCREEN_WIDTH, SCREEN_HEIGHT, 32, format);
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(screen.data()), SCREEN_WIDTH,
                                                            SCREEN_HEIGHT, 32, SCREEN_WIDTH * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
    SDL_BlitSurface(frame, nullptr, dest, nullptr);
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(sprite.data()), SPRITE, SPRITE,
                                                              32, SPRITE * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(dest);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, picture);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    const SDL_Rect to{SPRITE_X, SPRITE_Y, SPRITE, SPRITE};
    const SDL_Point centre{SPRITE / 2, SPRITE / 2};
    const double ms = TimeOf([&] {
        SDL_RenderCopyEx(renderer, texture, nullptr, &to, ANGLE_DEGREES, &centre, SDL_FLIP_NONE);
        SDL_RenderFlush(renderer);
    });
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(picture);
    SDL_FreeSurface(frame);
    SDL_FreeSurface(dest);
    return ms;
}

double OursRotated(MemoryImage& screen, Image& sprite) {
    const double radians = ANGLE_DEGREES * 3.14159265358979323846 / 180.0;
    const Rect whole(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    return TimeOf([&] {
        screen.BlitRotated(&sprite, SPRITE_X, SPRITE_Y, Rect(0, 0, SPRITE, SPRITE), whole, Color::White,
                           DRAW_MODE_NORMAL, radians, SPRITE / 2, SPRITE / 2);
    });
}

// Runs last: the 5-6-5 display it makes becomes the desktop for anything made after it.
void AddRotatedRows(std::vector<Row>& rows, MemoryImage& memoryScreen, MemoryImage& surfaceScreen32,
                    DDInterface& display32, const std::vector<uint32_t>& screenPixels) {
    const std::vector<uint32_t> pixels = RotatedSpritePixels();
    MemoryImage memorySprite(nullptr);
    memorySprite.SetBits(pixels.data(), SPRITE, SPRITE, true);
    const double sdl32 = SdlRotated(pixels, screenPixels, SDL_PIXELFORMAT_ARGB8888);
    const double sdl16 = SdlRotated(pixels, screenPixels, SDL_PIXELFORMAT_RGB565);
    rows.push_back({"rotated 128x128 at 30 deg", "MemoryImage", OursRotated(memoryScreen, memorySprite), -1, sdl32});
    DDImage sprite32(&display32);
    sprite32.SetBits(pixels.data(), SPRITE, SPRITE);
    rows.push_back({"rotated 128x128 at 30 deg", "DDImage 32-bit", OursRotated(surfaceScreen32, sprite32), -1, sdl32});
    benchsupport::BenchScreen surface16(16);
    DDImage sprite16(&surface16.display);
    sprite16.SetBits(pixels.data(), SPRITE, SPRITE);
    rows.push_back(
        {"rotated 128x128 at 30 deg", "DDImage 16-bit", OursRotated(*surface16.screen, sprite16), -1, sdl16});
}
}  // namespace

int main() {
    const std::vector<uint32_t> screenPixels = ScreenPixels();
    const std::vector<uint32_t> ground = TilePixels(false);
    const std::vector<uint32_t> sprite = TilePixels(true);
    PixmanScene pixman(screenPixels, ground, sprite);
    SdlScene sdl(screenPixels, ground, sprite);

    MemoryImage memoryScreen(nullptr);
    memoryScreen.SetBits(screenPixels.data(), SCREEN_WIDTH, SCREEN_HEIGHT, true);
    MemoryImage groundTile(nullptr), spriteTile(nullptr);
    groundTile.SetBits(ground.data(), TILE, TILE, true);
    spriteTile.SetBits(sprite.data(), TILE, TILE, true);
    groundTile.GetRLAlphaData();
    spriteTile.GetRLAlphaData();

    benchsupport::BenchScreen surface(32);
    DDImage surfaceSprite(&surface.display);
    surfaceSprite.SetBits(sprite.data(), TILE, TILE);
    surfaceSprite.GetNativeAlphaData(&surface.display);
    surfaceSprite.GetRLAlphaData();
    surfaceSprite.GetRLAdditiveData(&surface.display);
    MemoryImage* surfaceScreen = surface.screen.get();

    const Color opaque(40, 80, 120, 255), half(40, 80, 120, 128);
    const Rect whole(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT), tileRect(0, 0, TILE, TILE);
    auto memoryTiles = [&](MemoryImage& tile, int mode) {
        return [&memoryScreen, &tile, mode, tileRect] {
            EachTile([&](int x, int y) { memoryScreen.Blit(&tile, x, y, tileRect, Color::White, mode); });
        };
    };
    const double pixmanOver = TimeOf([&] { pixman.Tiles(PIXMAN_OP_OVER, pixman.spriteImage); });
    const double pixmanAdd = TimeOf([&] { pixman.Tiles(PIXMAN_OP_ADD, pixman.spriteImage); });
    const double sdlBlend = TimeOf([&] { sdl.Tiles(sdl.spriteSurface, SDL_BLENDMODE_BLEND); });
    const double sdlAdd = TimeOf([&] { sdl.Tiles(sdl.spriteSurface, SDL_BLENDMODE_ADD); });
    const double pixmanHalf = TimeOf([&] { pixman.HalfFill(); });
    const double sdlHalf = TimeOf([&] { sdl.HalfFill(); });

    std::vector<Row> rows;
    rows.push_back({"opaque tiles", "MemoryImage", TimeOf(memoryTiles(groundTile, DRAW_MODE_NORMAL)),
                    TimeOf([&] { pixman.Tiles(PIXMAN_OP_SRC, pixman.groundImage); }),
                    TimeOf([&] { sdl.Tiles(sdl.groundSurface, SDL_BLENDMODE_NONE); })});
    rows.push_back({"sprite tiles", "MemoryImage", TimeOf(memoryTiles(spriteTile, DRAW_MODE_NORMAL)), pixmanOver,
                    sdlBlend});
    ModulatedSprites modulated(pixman, sdl);
    const Color tinted(ModulatedSprites::RED, ModulatedSprites::GREEN, ModulatedSprites::BLUE, 255);
    const Color halfAlpha(255, 255, 255, ModulatedSprites::HALF);
    rows.push_back({"tinted sprites", "MemoryImage", TimeOf([&] {
                        EachTile([&](int x, int y) { memoryScreen.Blit(&spriteTile, x, y, tileRect, tinted, DRAW_MODE_NORMAL); });
                    }),
                    TimeOf([&] { modulated.PixmanTinted(); }), TimeOf([&] { modulated.SdlTinted(); })});
    rows.push_back({"alpha-modulated sprites", "MemoryImage", TimeOf([&] {
                        EachTile([&](int x, int y) {
                            memoryScreen.Blit(&spriteTile, x, y, tileRect, halfAlpha, DRAW_MODE_NORMAL);
                        });
                    }),
                    TimeOf([&] { modulated.PixmanHalf(); }), TimeOf([&] { modulated.SdlHalf(); })});
    rows.push_back({"additive sprites", "MemoryImage", TimeOf(memoryTiles(spriteTile, DRAW_MODE_ADDITIVE)),
                    pixmanAdd, sdlAdd});
    rows.push_back({"additive sprites", "DDImage 32-bit", TimeOf([&] {
                        EachTile([&](int x, int y) {
                            surfaceScreen->Blit(&surfaceSprite, x, y, tileRect, Color::White, DRAW_MODE_ADDITIVE);
                        });
                    }),
                    pixmanAdd, sdlAdd});
    rows.push_back({"alpha-128 fill 800x600", "MemoryImage",
                    TimeOf([&] { memoryScreen.FillRect(whole, half, DRAW_MODE_NORMAL); }), pixmanHalf, sdlHalf});
    rows.push_back({"alpha-128 fill 800x600", "DDImage 32-bit",
                    TimeOf([&] { surfaceScreen->FillRect(whole, half, DRAW_MODE_NORMAL); }), pixmanHalf, sdlHalf});
    rows.push_back({"opaque fill 800x600", "MemoryImage",
                    TimeOf([&] { memoryScreen.FillRect(whole, opaque, DRAW_MODE_NORMAL); }),
                    TimeOf([&] { pixman.Fill(); }), TimeOf([&] { sdl.Fill(); })});
    rows.push_back({"opaque fill 800x600", "DDImage 32-bit",
                    TimeOf([&] { surfaceScreen->FillRect(whole, opaque, DRAW_MODE_NORMAL); }),
                    TimeOf([&] { pixman.Fill(); }), TimeOf([&] { sdl.Fill(); })});
    StretchScene small(SCREEN_WIDTH / 2, SCREEN_HEIGHT / 2), large(SCREEN_WIDTH, SCREEN_HEIGHT);
    auto stretch = [&](StretchScene& scene, int width, int height) {
        return [&memoryScreen, &scene, width, height, whole] {
            memoryScreen.BlitStretched(&scene.image, Rect(0, 0, width, height),
                                       Rect(0, 0, scene.srcWidth, scene.srcHeight), whole, Color::White,
                                       DRAW_MODE_NORMAL, true);
        };
    };
    rows.push_back({"FastStretchBlit 2x up", "MemoryImage", TimeOf(stretch(small, SCREEN_WIDTH, SCREEN_HEIGHT)),
                    TimeOf([&] { small.Pixman(pixman.dest, SCREEN_WIDTH, SCREEN_HEIGHT); }),
                    TimeOf([&] { small.Sdl(sdl.dest, SCREEN_WIDTH, SCREEN_HEIGHT); })});
    rows.push_back({"FastStretchBlit 0.5x down", "MemoryImage",
                    TimeOf(stretch(large, SCREEN_WIDTH / 2, SCREEN_HEIGHT / 2)),
                    TimeOf([&] { large.Pixman(pixman.dest, SCREEN_WIDTH / 2, SCREEN_HEIGHT / 2); }),
                    TimeOf([&] { large.Sdl(sdl.dest, SCREEN_WIDTH / 2, SCREEN_HEIGHT / 2); })});
    AddSlowStretchRows(rows, memoryScreen, pixman.dest);
    AddRotatedRows(rows, memoryScreen, *surfaceScreen, surface.display, screenPixels);
    PrintTable(rows);
    const double memcpyRows = MemcpyTiles(pixman.frame, ground);
    for (const Row& row : rows) {
        if (row.work != "opaque tiles" || row.route != "MemoryImage") continue;
        std::printf("opaque tiles: MemoryImage %.3f ms, memcpy row by row %.3f ms: %.2fx\n", row.ours, memcpyRows,
                    row.ours / memcpyRows);
    }
    decodepeers::PrintTable();
    return 0;
}
