// PeerTable.cpp - the drawing routines side by side with two software compositors, pixman
// and SDL's surface blitter, on the same scenes in one run. Every scene is what the game
// and its users draw: 450 tiles a frame from an atlas of 256 different cels (grounds made
// from the game's tileset, sprites from the game's sprites, so mostly clear or opaque with
// a rim of partial alpha), onto an 800 x 600 frame of 32 bits, of 5-6-5, or holding alpha;
// stretches of a sheet of those sprites; a 128 x 128 sprite rotated. Each side draws the
// same source onto the same destination in the same format, in the form it keeps its
// pictures in (straight alpha for us and SDL, premultiplied for pixman, 5-6-5 opaque tiles
// for the peers where our 16-bit route copies its own 5-6-5 data). Prints our time, each
// peer's time (the best of its batches) and the ratio to the faster peer (above 1: we are
// slower), taken round by round so that the machine's load cancels; a peer that cannot
// draw the same picture is shown but not ranked, and the row says why. Before timing, each
// side draws the scene once from the same first content and the share of the pixels the
// row draws in which a peer's picture is off from ours is printed: a scene that is not the
// same work shows.
// Run by hand: build/release/bench/PeerTable.
#include <SDL.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchScreen.h"
#include "bench/ImageDecodePeers.h"
#include "bench/PeerPictures.h"
#include "framework/display/DDImage.h"
#include "framework/graphics/MemoryImage.h"

using namespace Orvo;
using benchsupport::SCREEN_HEIGHT;
using benchsupport::SCREEN_WIDTH;
using peerpictures::CEL;
using peerpictures::CelRect;
using peerpictures::Picture;

namespace {

constexpr int TILE_COLUMNS = SCREEN_WIDTH / CEL;
constexpr int TILE_ROWS = SCREEN_HEIGHT / CEL;

// The batches of several sides timed in turn: each side calibrated so that a batch lasts
// about two milliseconds, then in each round one batch of every side, back to back, so
// that load from other work on the machine falls on every side alike. Short batches and
// many rounds: on a loaded machine most batches are cut into, and the best must still find
// some that were not.
struct Timing {
    std::vector<double> best;                 // milliseconds of one call, each side's best batch
    std::vector<std::vector<double>> rounds;  // [round][side]: milliseconds of one call
};

Timing TimeInTurn(const std::vector<std::function<void()>>& sides) {
    using Clock = std::chrono::steady_clock;
    constexpr int ROUNDS = 80;
    constexpr double BATCH_MS = 2.0;
    auto batch = [](const std::function<void()>& work, int repeats) {
        const auto start = Clock::now();
        for (int i = 0; i < repeats; ++i) work();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / repeats;
    };
    std::vector<int> repeats(sides.size(), 1);
    for (size_t s = 0; s < sides.size(); ++s) {
        sides[s]();
        while (batch(sides[s], repeats[s]) * repeats[s] < BATCH_MS) repeats[s] *= 2;
    }
    Timing timing{std::vector<double>(sides.size(), 1e300), {}};
    for (int round = 0; round < ROUNDS; ++round) {
        std::vector<double> ms(sides.size());
        for (size_t s = 0; s < sides.size(); ++s) {
            ms[s] = batch(sides[s], repeats[s]);
            timing.best[s] = std::min(timing.best[s], ms[s]);
        }
        timing.rounds.push_back(ms);
    }
    return timing;
}

// The median over the rounds of side 0's time over the fastest of the given sides in the
// same round: the batches of one round ran back to back under the same load, so their
// ratio holds still while the load moves all of them.
double PairedRatio(const Timing& timing, const std::vector<size_t>& peers) {
    std::vector<double> ratios;
    for (const std::vector<double>& ms : timing.rounds) {
        double fastest = 1e300;
        for (size_t peer : peers) fastest = std::min(fastest, ms[peer]);
        ratios.push_back(ms[0] / fastest);
    }
    std::nth_element(ratios.begin(), ratios.begin() + ptrdiff_t(ratios.size() / 2), ratios.end());
    return ratios[ratios.size() / 2];
}

// Each tile of the screen with the atlas cel it shows, the same walk for every side.
template <typename Draw>
void EachTile(const Draw& draw) {
    static const std::vector<int> map = peerpictures::TileMap(TILE_COLUMNS * TILE_ROWS);
    for (int y = 0; y < TILE_ROWS; ++y)
        for (int x = 0; x < TILE_COLUMNS; ++x) draw(x * CEL, y * CEL, CelRect(map[size_t(y) * TILE_COLUMNS + size_t(x)]));
}

// ---- reading what each side drew

// Where one side draws: put back to the scene's first content, and read after a draw as
// premultiplied 0xAARRGGBB pixels, the form in which every side's picture compares.
struct Canvas {
    std::function<void()> reset;
    std::function<std::vector<uint32_t>()> read;
};

uint32_t Expand565(uint32_t v) {
    const uint32_t r = v >> 11 & 0x1F, g = v >> 5 & 0x3F, b = v & 0x1F;
    return 0xFF000000u | (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

template <typename Pixel>
std::vector<uint32_t> Read(const Pixel* pixels, size_t count, bool premultiply) {
    std::vector<uint32_t> out(count);
    for (size_t i = 0; i < count; ++i) out[i] = sizeof(Pixel) == 2 ? Expand565(pixels[i]) : uint32_t(pixels[i]);
    return premultiply ? peerpictures::Premultiplied(out) : out;
}

// Our memory image, straight alpha.
Canvas MemoryCanvas(MemoryImage& image, const Picture& content) {
    return Canvas{[&image, &content] {
                      std::copy(content.pixels.begin(), content.pixels.end(), image.GetBits());
                      image.BitsChanged();
                  },
                  [&image, &content] { return Read(image.GetBits(), content.pixels.size(), true); }};
}

// Our screen surface, held locked: 32 bits with no alpha, or 5-6-5.
Canvas SurfaceCanvas(DDImage& screen, const Picture& content) {
    auto bytes = [&screen] { return static_cast<uint8_t*>(screen.mLockedSurfaceDesc.lpSurface); };
    const bool packed = screen.mLockedSurfaceDesc.ddpfPixelFormat.dwRGBBitCount == 16;
    const size_t pitch = size_t(screen.mLockedSurfaceDesc.lPitch);
    return Canvas{[=, &content] {
                      const std::vector<uint16_t> pixels565 = peerpictures::As565(content.pixels);
                      for (int y = 0; y < content.height; ++y) {
                          const void* row = packed ? static_cast<const void*>(&pixels565[size_t(y) * content.width])
                                                   : &content.pixels[size_t(y) * content.width];
                          std::memcpy(bytes() + pitch * y, row, size_t(content.width) * (packed ? 2 : 4));
                      }
                  },
                  [=, &content] {
                      std::vector<uint32_t> out;
                      for (int y = 0; y < content.height; ++y) {
                          const std::vector<uint32_t> row =
                              packed ? Read(reinterpret_cast<const uint16_t*>(bytes() + pitch * y), content.width, false)
                                     : Read(reinterpret_cast<const uint32_t*>(bytes() + pitch * y), content.width, false);
                          for (uint32_t p : row) out.push_back(p | 0xFF000000u);
                      }
                      return out;
                  }};
}

// One side's picture before and after it drew.
struct Drawn {
    std::vector<uint32_t> before, after;
};

bool Off(uint32_t a, uint32_t b, int tolerance, bool alpha) {
    for (int shift = alpha ? 24 : 16; shift >= 0; shift -= 8) {
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance) return true;
    }
    return false;
}

// Of the pixels the row draws (those either side changed, and any that end off), the share
// in which a channel of b is off from a by more than `tolerance` levels; alpha counts only
// where the destination holds it. A scene drawing a few tiles on a large frame is judged
// by those tiles, not by the untouched rest.
double Differing(const Drawn& a, const Drawn& b, int tolerance, bool alpha) {
    const size_t count = a.after.size();
    if (b.after.size() != count || a.before.size() != count || b.before.size() != count || count == 0) return 1.0;
    size_t drawn = 0, differing = 0;
    for (size_t i = 0; i < count; ++i) {
        const bool off = Off(a.after[i], b.after[i], tolerance, alpha);
        differing += off;
        drawn += off || a.after[i] != a.before[i] || b.after[i] != b.before[i];
    }
    return drawn == 0 ? 0.0 : double(differing) / double(drawn);
}

// ---- the peers' pictures and frames

// One picture as pixman and SDL read it: premultiplied for pixman, straight for SDL, or
// for an opaque picture on a 16-bit frame 5-6-5 for both.
struct PeerPicture {
    PeerPicture(const Picture& picture, bool packed565) : width(picture.width), height(picture.height) {
        if (packed565) {
            packed = peerpictures::As565(picture.pixels);
            pixman = pixman_image_create_bits(PIXMAN_r5g6b5, width, height, reinterpret_cast<uint32_t*>(packed.data()),
                                              width * 2);
            sdlPixels = packed.data();
        } else {
            premultiplied = peerpictures::Premultiplied(picture.pixels);
            straight = picture.pixels;
            pixman = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, premultiplied.data(), width * 4);
            sdlPixels = straight.data();
        }
        sdlFormat = packed565 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_ARGB8888;
        sdlPitch = packed565 ? width * 2 : width * 4;
    }
    ~PeerPicture() {
        pixman_image_unref(pixman);
        for (SDL_Surface* surface : surfaces) SDL_FreeSurface(surface);
    }
    PeerPicture(const PeerPicture&) = delete;
    PeerPicture& operator=(const PeerPicture&) = delete;

    // An SDL surface over the pixels set up once for one way of drawing: changing a mode
    // on a surface throws away its blit set-up, which a game does not do every frame.
    SDL_Surface* Sdl(SDL_BlendMode mode, SDL_Color mod = SDL_Color{255, 255, 255, 255}, bool runLength = false) {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(sdlPixels, width, height, SDL_BITSPERPIXEL(sdlFormat),
                                                                  sdlPitch, sdlFormat);
        SDL_SetSurfaceBlendMode(surface, mode);
        SDL_SetSurfaceColorMod(surface, mod.r, mod.g, mod.b);
        SDL_SetSurfaceAlphaMod(surface, mod.a);
        if (runLength) SDL_SetSurfaceRLE(surface, 1);
        surfaces.push_back(surface);
        return surface;
    }

    int width, height;
    std::vector<uint32_t> premultiplied, straight;
    std::vector<uint16_t> packed;
    void* sdlPixels;
    Uint32 sdlFormat;
    int sdlPitch;
    pixman_image_t* pixman;
    std::vector<SDL_Surface*> surfaces;
};

// A frame of 32 bits (premultiplied for pixman, straight for SDL) or of 5-6-5 for both
// peers, each over its own copy of the same content, with SDL's software renderer on it.
struct PeerFrame {
    PeerFrame(const Picture& picture, int bits) : content(picture) {
        const Uint32 format = bits == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_ARGB8888;
        if (bits == 16) {
            pixman16 = peerpictures::As565(picture.pixels);
            sdl16 = pixman16;
            pixman = pixman_image_create_bits(PIXMAN_r5g6b5, picture.width, picture.height,
                                              reinterpret_cast<uint32_t*>(pixman16.data()), picture.width * 2);
            sdl = SDL_CreateRGBSurfaceWithFormatFrom(sdl16.data(), picture.width, picture.height, 16, picture.width * 2,
                                                     format);
        } else {
            pixman32 = peerpictures::Premultiplied(picture.pixels);
            sdl32 = picture.pixels;
            pixman = pixman_image_create_bits(PIXMAN_a8r8g8b8, picture.width, picture.height, pixman32.data(),
                                              picture.width * 4);
            sdl = SDL_CreateRGBSurfaceWithFormatFrom(sdl32.data(), picture.width, picture.height, 32, picture.width * 4,
                                                     format);
        }
        renderer = SDL_CreateSoftwareRenderer(sdl);
    }
    ~PeerFrame() {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(sdl);
        pixman_image_unref(pixman);
    }
    PeerFrame(const PeerFrame&) = delete;
    PeerFrame& operator=(const PeerFrame&) = delete;

    Canvas PixmanCanvas() { return PixelsCanvas(pixman32, pixman16, true); }
    Canvas SdlCanvas() { return PixelsCanvas(sdl32, sdl16, false); }

    // One peer's pixels: 5-6-5 where the 16-bit array is in use, else 32-bit, premultiplied
    // or straight.
    Canvas PixelsCanvas(std::vector<uint32_t>& bits32, std::vector<uint16_t>& bits16, bool premultiplied) {
        return Canvas{[this, &bits32, &bits16, premultiplied] {
                          if (bits16.empty()) {
                              const std::vector<uint32_t> pixels =
                                  premultiplied ? peerpictures::Premultiplied(content.pixels) : content.pixels;
                              std::copy(pixels.begin(), pixels.end(), bits32.begin());
                          } else {
                              const std::vector<uint16_t> pixels = peerpictures::As565(content.pixels);
                              std::copy(pixels.begin(), pixels.end(), bits16.begin());
                          }
                      },
                      [&bits32, &bits16, premultiplied] {
                          return bits16.empty() ? Read(bits32.data(), bits32.size(), !premultiplied)
                                                : Read(bits16.data(), bits16.size(), false);
                      }};
    }

    Picture content;
    std::vector<uint32_t> pixman32, sdl32;
    std::vector<uint16_t> pixman16, sdl16;
    pixman_image_t* pixman;
    SDL_Surface* sdl;
    SDL_Renderer* renderer;
};

// ---- the peers' drawing

void PixmanTiles(pixman_op_t op, pixman_image_t* atlas, pixman_image_t* mask, pixman_image_t* dest) {
    EachTile([&](int x, int y, const Rect& cel) {
        pixman_image_composite32(op, atlas, mask, dest, cel.mX, cel.mY, 0, 0, x, y, CEL, CEL);
    });
}

void SdlTiles(SDL_Surface* atlas, SDL_Surface* dest) {
    EachTile([&](int x, int y, const Rect& cel) {
        SDL_Rect from{cel.mX, cel.mY, CEL, CEL};
        SDL_Rect to{x, y, CEL, CEL};
        SDL_BlitSurface(atlas, &from, dest, &to);
    });
}

pixman_color_t PixmanColour(const Color& colour) {
    auto channel = [&](int value) { return uint16_t(value * colour.mAlpha / 255 * 257); };
    return pixman_color_t{channel(colour.mRed), channel(colour.mGreen), channel(colour.mBlue),
                          uint16_t(colour.mAlpha * 257)};
}

// pixman has no colour modulation of its own: each cel is first multiplied by the colour
// (a solid mask with component alpha) into a scratch tile, then laid over. The alpha
// modulation is one pass with a solid mask.
struct PixmanModulation {
    PixmanModulation(const Color& tint, int alpha) {
        scratch = pixman_image_create_bits(PIXMAN_a8r8g8b8, CEL, CEL, nullptr, CEL * 4);
        const pixman_color_t colour = PixmanColour(tint);
        tintMask = pixman_image_create_solid_fill(&colour);
        pixman_image_set_component_alpha(tintMask, 1);
        const pixman_color_t half{0, 0, 0, uint16_t(alpha * 257)};
        alphaMask = pixman_image_create_solid_fill(&half);
    }
    ~PixmanModulation() {
        pixman_image_unref(scratch);
        pixman_image_unref(tintMask);
        pixman_image_unref(alphaMask);
    }
    PixmanModulation(const PixmanModulation&) = delete;
    PixmanModulation& operator=(const PixmanModulation&) = delete;

    void Tinted(pixman_image_t* atlas, pixman_image_t* dest) const {
        EachTile([&](int x, int y, const Rect& cel) {
            pixman_image_composite32(PIXMAN_OP_SRC, atlas, tintMask, scratch, cel.mX, cel.mY, 0, 0, 0, 0, CEL, CEL);
            pixman_image_composite32(PIXMAN_OP_OVER, scratch, nullptr, dest, 0, 0, 0, 0, x, y, CEL, CEL);
        });
    }

    pixman_image_t* scratch;
    pixman_image_t* tintMask;
    pixman_image_t* alphaMask;
};

// ---- the table

struct Row {
    std::string work;
    std::string route;
    double ours;
    double pixman;  // < 0: no such peer
    double sdl;
    double ratio;   // ours over the faster ranked peer, paired by round
    double pixmanDiffers;  // share of the drawn pixels off from ours after one draw; < 0: no peer
    double sdlDiffers;
    std::string note;  // what a peer draws differently, if anything
    bool sdlRanked;
};

using Work = std::function<void()>;

// One destination as every side sees it: our screen and the peers' frame, each with the
// canvas its picture is checked on.
struct Scene {
    const char* route;
    MemoryImage* screen;
    PeerFrame& frame;
    Canvas ours;
    bool alpha;     // the destination holds alpha
    int tolerance;  // levels by which two right pictures may differ: rounding, filter weights
};

// What SDL brings to a row: its way of drawing, another way to try (the faster counts),
// and whether its picture is the same as ours.
struct SdlSide {
    // Any callable, so that a lambda passes where a row wants SDL's side.
    template <typename Way>
    SdlSide(Way way) : draw(std::move(way)) {}

    Work draw;
    Work other;
    const char* otherName = "";
    bool ranked = true;
    const char* unrankedWhy = "";
};

// Checks once that each peer draws the picture ours draws from the scene's first content,
// then times the sides in turn; a side left empty is a peer that has no such work.
Row Measure(const std::string& work, Scene& scene, const Work& ours, const Work& pixman, const SdlSide& sdl,
            std::string note = "") {
    auto picture = [](const Canvas& canvas, const Work& draw) {
        Drawn drawn;
        canvas.reset();
        drawn.before = canvas.read();
        draw();
        drawn.after = canvas.read();
        canvas.reset();
        return drawn;
    };
    const Drawn reference = picture(scene.ours, ours);
    auto differing = [&](const Canvas& canvas, const Work& draw) {
        return draw ? Differing(reference, picture(canvas, draw), scene.tolerance, scene.alpha) : -1.0;
    };
    const double pixmanDiffers = differing(scene.frame.PixmanCanvas(), pixman);
    const double sdlDiffers = differing(scene.frame.SdlCanvas(), sdl.draw);

    std::vector<Work> sides{ours};
    std::vector<size_t> ranked;
    auto add = [&](const Work& side, bool rank) {
        if (!side) return size_t(0);
        if (rank) ranked.push_back(sides.size());
        sides.push_back(side);
        return sides.size() - 1;
    };
    const size_t pixmanAt = add(pixman, true);
    const size_t sdlAt = add(sdl.draw, sdl.ranked);
    const size_t otherAt = add(sdl.other, sdl.ranked);
    const Timing timing = TimeInTurn(sides);
    double sdlMs = sdlAt != 0 ? timing.best[sdlAt] : -1;
    if (otherAt != 0 && timing.best[otherAt] < sdlMs) {
        sdlMs = timing.best[otherAt];
        note += note.empty() ? "" : "; ";
        note += sdl.otherName;
    }
    if (!sdl.ranked && sdl.draw) note += std::string(note.empty() ? "" : "; ") + sdl.unrankedWhy;
    return Row{work,
               scene.route,
               timing.best[0],
               pixmanAt != 0 ? timing.best[pixmanAt] : -1,
               sdlMs,
               PairedRatio(timing, ranked),
               pixmanDiffers,
               sdlDiffers,
               note,
               sdl.ranked};
}

void PrintTable(const std::vector<Row>& rows) {
    std::printf("ms: the best batch of each side; ratio: the median over rounds of ours over the faster peer in the\n"
                "same round; pixels off: of the pixels the row draws (changed by ours or the peer), the share in\n"
                "which a peer's picture is off from ours by more than the rounding of its format, after one draw\n"
                "from the same first content.\n\n");
    std::printf("%-26s %-17s %9s %10s %10s %7s  %s\n", "work", "route", "ours ms", "pixman ms", "SDL ms", "ratio",
                "pixels off (pixman/SDL)");
    for (const Row& row : rows) {
        auto cell = [](double ms, bool ranked) {
            if (ms <= 0) return std::string("-");
            char text[32];
            std::snprintf(text, sizeof(text), "%.3f%s", ms, ranked ? "" : "*");
            return std::string(text);
        };
        auto share = [](double part) {
            if (part < 0) return std::string("-");
            char text[32];
            std::snprintf(text, sizeof(text), "%.1f%%", 100.0 * part);
            return std::string(text);
        };
        std::printf("%-26s %-17s %9.3f %10s %10s %6.2fx  %6s/%-6s%s%s\n", row.work.c_str(), row.route.c_str(),
                    row.ours, cell(row.pixman, true).c_str(), cell(row.sdl, row.sdlRanked).c_str(), row.ratio,
                    share(row.pixmanDiffers).c_str(), share(row.sdlDiffers).c_str(), row.note.empty() ? "" : "  ",
                    row.note.c_str());
    }
}

// ---- the scenes of one destination: tiles and fills

const Color kTint(255, 160, 96, 255);
const Color kHalfAlpha(255, 255, 255, 128);
const Color kFill(40, 80, 120, 255);
const Color kHalfFill(40, 80, 120, 128);

// The atlases of one destination: ours made for it, and the peers' in their forms.
struct Atlases {
    MemoryImage* ground;
    MemoryImage* sprites;
    PeerPicture& peerGround;
    PeerPicture& peerSprites;
};

Work OurTiles(MemoryImage* screen, MemoryImage* atlas, const Color& colour, int mode) {
    return [screen, atlas, colour, mode] {
        EachTile([&](int x, int y, const Rect& cel) { screen->Blit(atlas, x, y, cel, colour, mode); });
    };
}

// Every tile work, or (plainOnly) opaque and sprite tiles alone.
void AddTileRows(std::vector<Row>& rows, Scene& scene, const Atlases& atlases, bool plainOnly = false) {
    pixman_image_t* dest = scene.frame.pixman;
    SDL_Surface* sdlDest = scene.frame.sdl;
    MemoryImage* screen = scene.screen;
    SDL_Surface* groundCopy = atlases.peerGround.Sdl(SDL_BLENDMODE_NONE);
    SDL_Surface* spriteBlend = atlases.peerSprites.Sdl(SDL_BLENDMODE_BLEND);
    SDL_Surface* spriteRuns = atlases.peerSprites.Sdl(SDL_BLENDMODE_BLEND, {255, 255, 255, 255}, true);
    SDL_Surface* spriteTinted = atlases.peerSprites.Sdl(SDL_BLENDMODE_BLEND, {255, 160, 96, 255});
    SDL_Surface* spriteHalf = atlases.peerSprites.Sdl(SDL_BLENDMODE_BLEND, {255, 255, 255, 128});
    SDL_Surface* spriteAdd = atlases.peerSprites.Sdl(SDL_BLENDMODE_ADD);
    auto pixmanTiles = [dest](pixman_op_t op, pixman_image_t* atlas, pixman_image_t* mask = nullptr) {
        return [=] { PixmanTiles(op, atlas, mask, dest); };
    };
    auto sdlTiles = [sdlDest](SDL_Surface* atlas) { return [=] { SdlTiles(atlas, sdlDest); }; };
    const PixmanModulation modulation(kTint, kHalfAlpha.mAlpha);

    // SDL's blend leaves the destination's alpha out of the colour: over a destination that
    // holds alpha it draws another picture.
    auto sdlBlended = [&](SDL_Surface* atlas) {
        SdlSide side(sdlTiles(atlas));
        side.ranked = !scene.alpha;
        side.unrankedWhy = "SDL*: blends colour without the destination's alpha";
        return side;
    };

    rows.push_back(Measure("opaque tiles", scene, OurTiles(screen, atlases.ground, Color::White, DRAW_MODE_NORMAL),
                           pixmanTiles(PIXMAN_OP_SRC, atlases.peerGround.pixman), sdlTiles(groundCopy)));
    // SDL's sprites are timed both plain and run-length encoded; the faster counts.
    SdlSide sprites = sdlBlended(spriteBlend);
    sprites.other = sdlTiles(spriteRuns);
    sprites.otherName = "SDL run-length encoded";
    rows.push_back(Measure("sprite tiles", scene, OurTiles(screen, atlases.sprites, Color::White, DRAW_MODE_NORMAL),
                           pixmanTiles(PIXMAN_OP_OVER, atlases.peerSprites.pixman), sprites));
    if (plainOnly) return;
    rows.push_back(Measure("tinted sprites", scene, OurTiles(screen, atlases.sprites, kTint, DRAW_MODE_NORMAL),
                           [&] { modulation.Tinted(atlases.peerSprites.pixman, dest); }, sdlBlended(spriteTinted),
                           "pixman: tint pass into a scratch cel, then over"));
    rows.push_back(Measure("alpha-modulated sprites", scene,
                           OurTiles(screen, atlases.sprites, kHalfAlpha, DRAW_MODE_NORMAL),
                           pixmanTiles(PIXMAN_OP_OVER, atlases.peerSprites.pixman, modulation.alphaMask),
                           sdlBlended(spriteHalf)));
    rows.push_back(Measure("additive sprites", scene,
                           OurTiles(screen, atlases.sprites, Color::White, DRAW_MODE_ADDITIVE),
                           pixmanTiles(PIXMAN_OP_ADD, atlases.peerSprites.pixman), sdlTiles(spriteAdd)));
}

void AddFillRows(std::vector<Row>& rows, Scene& scene) {
    MemoryImage* screen = scene.screen;
    PeerFrame& frame = scene.frame;
    const Rect whole(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    const pixman_color_t half = PixmanColour(kHalfFill);
    pixman_image_t* halfSolid = pixman_image_create_solid_fill(&half);
    rows.push_back(Measure(
        "alpha-128 fill 800x600", scene, [&] { screen->FillRect(whole, kHalfFill, DRAW_MODE_NORMAL); },
        [&] {
            pixman_image_composite32(PIXMAN_OP_OVER, halfSolid, nullptr, frame.pixman, 0, 0, 0, 0, 0, 0, SCREEN_WIDTH,
                                     SCREEN_HEIGHT);
        },
        [&] {
            SDL_SetRenderDrawBlendMode(frame.renderer, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(frame.renderer, Uint8(kHalfFill.mRed), Uint8(kHalfFill.mGreen),
                                   Uint8(kHalfFill.mBlue), Uint8(kHalfFill.mAlpha));
            SDL_RenderFillRect(frame.renderer, nullptr);
            SDL_RenderFlush(frame.renderer);
        }));
    pixman_image_unref(halfSolid);
    const pixman_color_t opaque = PixmanColour(kFill);
    const pixman_rectangle16_t all{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    const Uint32 sdlOpaque = SDL_MapRGBA(frame.sdl->format, Uint8(kFill.mRed), Uint8(kFill.mGreen),
                                         Uint8(kFill.mBlue), 255);
    rows.push_back(Measure(
        "opaque fill 800x600", scene, [&] { screen->FillRect(whole, kFill, DRAW_MODE_NORMAL); },
        [&] { pixman_image_fill_rectangles(PIXMAN_OP_SRC, frame.pixman, &opaque, 1, &all); },
        [&] { SDL_FillRect(frame.sdl, nullptr, sdlOpaque); }));
}

// ---- the stretches: a sheet of sprites enlarged twice and halved

// One source picture for every stretch side: ours straight, pixman's premultiplied with
// the scale in its transform (one image for each filter), SDL's through its scaled blit
// and, filtered, through its software renderer.
struct StretchSource {
    StretchSource(const Picture& picture, PeerFrame& frame) : peer(picture, false) {
        image.SetBits(picture.pixels.data(), picture.width, picture.height, true);
        nearest = pixman_image_create_bits(PIXMAN_a8r8g8b8, peer.width, peer.height, peer.premultiplied.data(),
                                           peer.width * 4);
        pixman_image_set_filter(nearest, PIXMAN_FILTER_NEAREST, nullptr, 0);
        bilinear = pixman_image_create_bits(PIXMAN_a8r8g8b8, peer.width, peer.height, peer.premultiplied.data(),
                                            peer.width * 4);
        pixman_image_set_filter(bilinear, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        surface = peer.Sdl(SDL_BLENDMODE_BLEND);
        texture = SDL_CreateTextureFromSurface(frame.renderer, surface);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    }
    ~StretchSource() {
        SDL_DestroyTexture(texture);
        pixman_image_unref(nearest);
        pixman_image_unref(bilinear);
    }
    StretchSource(const StretchSource&) = delete;
    StretchSource& operator=(const StretchSource&) = delete;

    // Our filtered enlargement puts the first and last pixels of the source on the first
    // and last of the destination; the other stretches map pixel centres to pixel centres,
    // as pixman does.
    void Pixman(pixman_image_t* source, pixman_image_t* dest, int width, int height, bool cornerToCorner) const {
        pixman_f_transform_t map{};
        map.m[0][0] = cornerToCorner ? double(peer.width - 1) / (width - 1) : double(peer.width) / width;
        map.m[1][1] = cornerToCorner ? double(peer.height - 1) / (height - 1) : double(peer.height) / height;
        map.m[0][2] = cornerToCorner ? 0.5 - 0.5 * map.m[0][0] : 0;
        map.m[1][2] = cornerToCorner ? 0.5 - 0.5 * map.m[1][1] : 0;
        map.m[2][2] = 1;
        pixman_transform_t transform;
        pixman_transform_from_pixman_f_transform(&transform, &map);
        pixman_image_set_transform(source, &transform);
        pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, dest, 0, 0, 0, 0, 0, 0, width, height);
    }

    PeerPicture peer;
    MemoryImage image{nullptr};
    pixman_image_t* nearest;
    pixman_image_t* bilinear;
    SDL_Surface* surface;
    SDL_Texture* texture;
};

void AddStretchRows(std::vector<Row>& rows, Scene& scene, const Picture& spriteAtlas) {
    MemoryImage& screen = *scene.screen;
    PeerFrame& frame = scene.frame;
    StretchSource small(peerpictures::Sheet(spriteAtlas, SCREEN_WIDTH / 2, SCREEN_HEIGHT / 2), frame);
    StretchSource large(peerpictures::Sheet(spriteAtlas, SCREEN_WIDTH, SCREEN_HEIGHT), frame);
    const Rect whole(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    struct Case {
        const char* name;
        StretchSource& source;
        int width, height;
    };
    const Case cases[] = {{"2x up", small, SCREEN_WIDTH, SCREEN_HEIGHT},
                          {"0.5x down", large, SCREEN_WIDTH / 2, SCREEN_HEIGHT / 2}};
    for (bool fast : {true, false}) {
        for (const Case& c : cases) {
            StretchSource& source = c.source;
            const int width = c.width, height = c.height;
            auto ours = [&screen, &source, width, height, whole, fast] {
                screen.BlitStretched(&source.image, Rect(0, 0, width, height),
                                     Rect(0, 0, source.peer.width, source.peer.height), whole, Color::White,
                                     DRAW_MODE_NORMAL, fast);
            };
            auto pixman = [&source, &frame, width, height, fast] {
                source.Pixman(fast ? source.nearest : source.bilinear, frame.pixman, width, height,
                              !fast && width > source.peer.width);
            };
            auto sdl = [&source, &frame, width, height, fast] {
                SDL_Rect to{0, 0, width, height};
                if (fast) {
                    SDL_BlitScaled(source.surface, nullptr, frame.sdl, &to);
                    return;
                }
                SDL_RenderCopy(frame.renderer, source.texture, nullptr, &to);
                SDL_RenderFlush(frame.renderer);
            };
            rows.push_back(Measure(std::string(fast ? "FastStretchBlit " : "SlowStretchBlit ") + c.name, scene,
                                   ours, pixman, sdl,
                                   fast ? "" : "SDL: filtered into a scratch picture, then blended"));
        }
    }
}

// ---- the rotated sprite

constexpr int SPRITE = 128;
constexpr double ANGLE_DEGREES = 30.0;
constexpr double ANGLE = ANGLE_DEGREES * 3.14159265358979323846 / 180.0;
constexpr int SPRITE_X = 336, SPRITE_Y = 236;

// pixman draws the rotated sprite through an affine transform and its bilinear filter.
// Ours samples destination pixel (X, Y) at source point
//   u = (X - cx - x) cos a - (Y - cy - y) sin a + cx,  v = (Y - cy - y) cos a + (X - cx - x) sin a + cy
// with source pixels centred on whole numbers; pixman samples pixel centres at half
// numbers, so the same map moved by half a pixel on both sides.
pixman_transform_t RotationTransform() {
    const double c = std::cos(ANGLE), s = std::sin(ANGLE);
    const double px = 0.5 + SPRITE / 2 + SPRITE_X, py = 0.5 + SPRITE / 2 + SPRITE_Y;
    pixman_f_transform_t f{};
    f.m[0][0] = c;
    f.m[0][1] = -s;
    f.m[0][2] = -px * c + py * s + SPRITE / 2 + 0.5;
    f.m[1][0] = s;
    f.m[1][1] = c;
    f.m[1][2] = -py * c - px * s + SPRITE / 2 + 0.5;
    f.m[2][2] = 1;
    pixman_transform_t t;
    pixman_transform_from_pixman_f_transform(&t, &f);
    return t;
}

struct RotatedSprite {
    RotatedSprite(const Picture& picture, PeerFrame& frame32, PeerFrame& frame16)
        : pixels(picture.pixels), peer(picture, false) {
        memory.SetBits(pixels.data(), SPRITE, SPRITE, true);
        pixman_image_set_filter(peer.pixman, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        const pixman_transform_t transform = RotationTransform();
        pixman_image_set_transform(peer.pixman, &transform);
        SDL_Surface* surface = peer.Sdl(SDL_BLENDMODE_BLEND);
        for (PeerFrame* frame : {&frame32, &frame16}) {
            SDL_Texture* texture = SDL_CreateTextureFromSurface(frame->renderer, surface);
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
            textures.push_back(texture);
        }
    }
    ~RotatedSprite() {
        for (SDL_Texture* texture : textures) SDL_DestroyTexture(texture);
    }
    RotatedSprite(const RotatedSprite&) = delete;
    RotatedSprite& operator=(const RotatedSprite&) = delete;

    // The rotated square's bounds, where pixman composites.
    void Pixman(pixman_image_t* dest) const {
        const double half = SPRITE / 2 * (std::abs(std::cos(ANGLE)) + std::abs(std::sin(ANGLE)));
        const int left = int(std::floor(SPRITE_X + SPRITE / 2 - half)), top = int(std::floor(SPRITE_Y + SPRITE / 2 - half));
        const int side = int(std::ceil(2 * half)) + 1;
        pixman_image_composite32(PIXMAN_OP_OVER, peer.pixman, nullptr, dest, left, top, 0, 0, left, top, side, side);
    }
    // SDL turns clockwise for a positive angle, ours the other way.
    void Sdl(PeerFrame& frame, SDL_Texture* texture) const {
        const SDL_Rect to{SPRITE_X, SPRITE_Y, SPRITE, SPRITE};
        const SDL_Point centre{SPRITE / 2, SPRITE / 2};
        SDL_RenderCopyEx(frame.renderer, texture, nullptr, &to, -ANGLE_DEGREES, &centre, SDL_FLIP_NONE);
        SDL_RenderFlush(frame.renderer);
    }

    std::vector<uint32_t> pixels;
    PeerPicture peer;
    MemoryImage memory{nullptr};
    std::vector<SDL_Texture*> textures;
};

Work OurRotated(MemoryImage& screen, Image& sprite) {
    return [&screen, &sprite] {
        screen.BlitRotated(&sprite, SPRITE_X, SPRITE_Y, Rect(0, 0, SPRITE, SPRITE),
                           Rect(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT), Color::White, DRAW_MODE_NORMAL, ANGLE,
                           SPRITE / 2, SPRITE / 2);
    };
}

// ---- the pictures, made once

struct Pictures {
    Picture groundAtlas, spriteAtlas, rotated, frame, layer;
};

bool MakePictures(Pictures& out) {
    const Picture tileset = peerpictures::LoadMedia(ORVO_SOURCE_DIR, "TestTileset");
    const Picture target = peerpictures::LoadMedia(ORVO_SOURCE_DIR, "Target");
    if (tileset.pixels.empty() || target.pixels.empty()) return false;
    std::vector<Picture> ground, sprites{target};
    for (Picture& cel : peerpictures::Cels(tileset)) (peerpictures::Opaque(cel) ? ground : sprites).push_back(cel);
    if (ground.empty()) return false;
    out.groundAtlas = peerpictures::GroundAtlas(ground);
    out.spriteAtlas = peerpictures::SpriteAtlas(sprites);
    out.rotated = peerpictures::Enlarged(target, SPRITE / CEL);
    // An opaque frame of noise, and a layer that holds alpha: a sheet of the same sprites.
    out.frame = peerpictures::Blank(SCREEN_WIDTH, SCREEN_HEIGHT);
    std::mt19937 random(1);
    for (uint32_t& p : out.frame.pixels) p = 0xFF000000u | (random() & 0xFFFFFF);
    out.layer = peerpictures::Sheet(out.spriteAtlas, SCREEN_WIDTH, SCREEN_HEIGHT);
    return true;
}

void PrintScenes(const Pictures& pictures) {
    std::printf("%d tiles a frame from a %d-cel atlas; the pictures' alpha:\n", TILE_COLUMNS * TILE_ROWS,
                peerpictures::ATLAS_CELS);
    peerpictures::PrintAlphaLayout("ground atlas", pictures.groundAtlas);
    peerpictures::PrintAlphaLayout("sprite atlas (and stretch sheets)", pictures.spriteAtlas);
    peerpictures::PrintAlphaLayout("rotated sprite", pictures.rotated);
    peerpictures::PrintAlphaLayout("layer holding alpha", pictures.layer);
    std::printf("\n");
}

// Our atlases made for one display, with the tables its routes read made before timing.
struct DisplayAtlases {
    DisplayAtlases(DDInterface& display, const Pictures& pictures) : ground(&display), sprites(&display) {
        ground.SetBits(pictures.groundAtlas.pixels.data(), pictures.groundAtlas.width, pictures.groundAtlas.height);
        sprites.SetBits(pictures.spriteAtlas.pixels.data(), pictures.spriteAtlas.width, pictures.spriteAtlas.height);
        for (DDImage* image : {&ground, &sprites}) {
            image->GetNativeAlphaData(&display);
            image->GetRLAlphaData();
            image->GetRLAdditiveData(&display);
        }
    }
    DDImage ground, sprites;
};

// The same opaque cels copied row by row with memcpy: the floor for a tile copy.
double MemcpyTiles(std::vector<uint32_t>& screen, const Picture& atlas) {
    return TimeInTurn({[&] {
        EachTile([&](int x, int y, const Rect& cel) {
            for (int row = 0; row < CEL; ++row) {
                std::memcpy(&screen[size_t(y + row) * SCREEN_WIDTH + size_t(x)], &atlas.pixels[size_t(cel.mY + row) * size_t(atlas.width) + size_t(cel.mX)],
                            CEL * sizeof(uint32_t));
            }
        });
    }}).best[0];
}

}  // namespace

int main() {
    Pictures pictures;
    if (!MakePictures(pictures)) {
        std::printf("could not read the game's media under %s/media/images\n", ORVO_SOURCE_DIR);
        return 1;
    }
    PrintScenes(pictures);
    std::vector<Row> rows;

    // Memory images: an opaque frame and a layer that holds alpha.
    MemoryImage memoryScreen(nullptr), layer(nullptr), groundAtlas(nullptr), spriteAtlas(nullptr);
    memoryScreen.SetBits(pictures.frame.pixels.data(), SCREEN_WIDTH, SCREEN_HEIGHT, true);
    layer.SetBits(pictures.layer.pixels.data(), SCREEN_WIDTH, SCREEN_HEIGHT, true);
    // A layer drawn on stays one that holds alpha, as an image made to hold it is.
    layer.SetAlphaFlags(true, true);
    groundAtlas.SetBits(pictures.groundAtlas.pixels.data(), pictures.groundAtlas.width, pictures.groundAtlas.height,
                        true);
    spriteAtlas.SetBits(pictures.spriteAtlas.pixels.data(), pictures.spriteAtlas.width, pictures.spriteAtlas.height,
                        true);
    groundAtlas.GetRLAlphaData();
    spriteAtlas.GetRLAlphaData();
    PeerFrame frame32(pictures.frame, 32), layerFrame(pictures.layer, 32);
    PeerPicture groundPeer(pictures.groundAtlas, false), spritePeer(pictures.spriteAtlas, false);
    PeerPicture ground565(pictures.groundAtlas, true);

    // Two right 32-bit pictures differ by rounding (straight against premultiplied
    // arithmetic, 8-bit against 7-bit filter weights); two right 5-6-5 pictures also by a
    // step of the packed channel.
    Scene memory{"MemoryImage", &memoryScreen, frame32, MemoryCanvas(memoryScreen, pictures.frame), false, 4};
    Scene layered{"MemoryImage alpha", &layer, layerFrame, MemoryCanvas(layer, pictures.layer), true, 4};
    AddTileRows(rows, memory, {&groundAtlas, &spriteAtlas, groundPeer, spritePeer});
    AddTileRows(rows, layered, {&groundAtlas, &spriteAtlas, groundPeer, spritePeer}, true);

    // Display surfaces: the 32-bit one and its pictures first; a display made later finds
    // the desktop at the depth of the last one made.
    benchsupport::BenchScreen surface32(32);
    DisplayAtlases atlases32(surface32.display, pictures);
    Scene surface32Scene{"DDImage 32-bit", surface32.screen.get(), frame32,
                         SurfaceCanvas(*surface32.screen, pictures.frame), false, 4};
    AddTileRows(rows, surface32Scene, {&atlases32.ground, &atlases32.sprites, groundPeer, spritePeer});
    benchsupport::BenchScreen surface16(16);
    DisplayAtlases atlases16(surface16.display, pictures);
    PeerFrame frame16(pictures.frame, 16);
    Scene surface16Scene{"DDImage 16-bit", surface16.screen.get(), frame16,
                         SurfaceCanvas(*surface16.screen, pictures.frame), false, 12};
    AddTileRows(rows, surface16Scene, {&atlases16.ground, &atlases16.sprites, ground565, spritePeer});

    AddFillRows(rows, memory);
    AddFillRows(rows, surface32Scene);
    AddFillRows(rows, surface16Scene);
    AddStretchRows(rows, memory, pictures.spriteAtlas);

    RotatedSprite rotated(pictures.rotated, frame32, frame16);
    DDImage rotated32(&surface32.display), rotated16(&surface16.display);
    rotated32.SetBits(rotated.pixels.data(), SPRITE, SPRITE);
    rotated16.SetBits(rotated.pixels.data(), SPRITE, SPRITE);
    const std::string rotation = "rotated 128x128 at 30 deg";
    rows.push_back(Measure(rotation, memory, OurRotated(memoryScreen, rotated.memory),
                           [&] { rotated.Pixman(frame32.pixman); }, [&] { rotated.Sdl(frame32, rotated.textures[0]); }));
    rows.push_back(Measure(rotation, surface32Scene, OurRotated(*surface32.screen, rotated32),
                           [&] { rotated.Pixman(frame32.pixman); }, [&] { rotated.Sdl(frame32, rotated.textures[0]); }));
    rows.push_back(Measure(rotation, surface16Scene, OurRotated(*surface16.screen, rotated16),
                           [&] { rotated.Pixman(frame16.pixman); }, [&] { rotated.Sdl(frame16, rotated.textures[1]); }));

    PrintTable(rows);
    const double memcpyRows = MemcpyTiles(frame32.sdl32, pictures.groundAtlas);
    std::printf("opaque tiles: MemoryImage %.3f ms, memcpy row by row %.3f ms: %.2fx\n", rows[0].ours, memcpyRows,
                rows[0].ours / memcpyRows);
    decodepeers::PrintTable();
    return 0;
}
