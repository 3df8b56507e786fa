// GameRoutesBench.cpp - the game's frame on both display routes in one run: the board
// drawn and presented in a real window through the 2D route (surfaces and software
// drawing) and through the Direct3D route (SDL's renderer), with the frames per second
// of each side by side and the render-target read-backs the 3D frames cost. Run it under
// an X server to measure the machine's own renderer; with SDL's dummy driver both routes
// draw in software.
#include <chrono>
#include <cstdio>
#include <memory>

#include "framework/display/D3DInterface.h"
#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/resources/ImageLib.h"
#include "game/Board.h"
#include "game/GameApp.h"
#include "platform/Direct3D.h"
#include "platform/DirectDraw.h"
#include "platform/Files.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"

using namespace Orvo;
using namespace win32;

namespace {

constexpr int FRAMES = 300;

// The game with its media on a display in a window of its own, the walker on its way.
struct GameOnScreen {
    GameApp app;
    HWND window = nullptr;
    std::unique_ptr<DDInterface> display;
    std::unique_ptr<Board> board;

    bool Start() {
        SetCurrentDirectoryA(ORVO_SOURCE_DIR);
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "GameRoutesBench";
        RegisterClassA(&windowClass);
        window = CreateWindowExA(0, "GameRoutesBench", "Game routes", WS_POPUP | WS_CAPTION, 0, 0, app.mWidth,
                                 app.mHeight, nullptr, nullptr, nullptr, nullptr);
        if (window == nullptr) return false;
        ShowWindow(window, SW_SHOW);
        display = std::make_unique<DDInterface>(&app);
        app.mDisplayInterface = display.get();
        if (display->Init(window, true) != RESULT_OK) return false;
        app.mScene = std::make_unique<Quillmoor::SceneGraph>();
        app.mLevel = new Quillmoor::Level();
        app.mScene->GetRoot()->AddChild(app.mLevel);
        app.mMapLoader = std::make_unique<Quillmoor::MappyLoader>();
        app.mPathFinder = std::make_unique<Quillmoor::PathFinder>();
        app.mLevel->LoadLevel("media/levels/TestLevel1.FMP", app.mMapLoader.get());
        app.mTileset = Picture("media/images/TestTileset");
        app.mTargetImage = Picture("media/images/Target");
        if (app.mTileset == nullptr || app.mTargetImage == nullptr) return false;
        app.mTileset->mCelCols = 2;
        app.mTileset->mCelRows = 3;
        app.mLevel->SetTileset(app.mTileset.get());
        app.mFont = std::make_unique<ImageFont>(&app, "media/fonts/Kiloton9.txt");
        board = std::make_unique<Board>(&app);
        board->Resize(0, 0, app.mWidth, app.mHeight);
        board->MouseDown(700, 500, 1);
        return app.mPathFound;
    }

    std::unique_ptr<DDImage> Picture(const char* path) {
        std::unique_ptr<ImageLib::Image> file(ImageLib::LoadImageFile(path, true));
        if (file == nullptr) return nullptr;
        auto image = std::make_unique<DDImage>(display.get());
        image->SetBits(file->GetBits(), file->GetWidth(), file->GetHeight());
        return image;
    }

    // The display set up anew on the route.
    bool Switch(bool is3D) {
        display->mIs3D = is3D;
        return display->Init(window, true) == RESULT_OK && display->mIs3D == is3D;
    }

    // Frames per second of `frames` board frames drawn and presented.
    double Run(int frames) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) {
            board->Update();
            Graphics g(display->GetScreenImage());
            board->Draw(&g);
            if (!display->Redraw(nullptr)) return 0.0;
            PumpMessages();
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        return frames / took.count();
    }

    static void PumpMessages() {
        MSG message{};
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    }

    ~GameOnScreen() {
        board.reset();
        app.mTileset.reset();
        app.mTargetImage.reset();
        app.mFont.reset();
        app.mDisplayInterface = nullptr;
        display.reset();
        if (window != nullptr) DestroyWindow(window);
    }
};

}  // namespace

int main() {
    GameOnScreen game;
    if (!game.Start()) {
        std::fprintf(stderr, "the game could not start (display, media or path)\n");
        return 1;
    }
    // Each route warms up first (caches, surfaces and textures made).
    if (!game.Switch(false)) return 1;
    game.Run(20);
    const double flat = game.Run(FRAMES);
    if (!game.Switch(true)) {
        std::fprintf(stderr, "no Direct3D route: %s\n", game.display->mErrorString.c_str());
        return 1;
    }
    game.Run(20);
    const uint64_t before = Direct3DReadBackCount();
    const double rendered = game.Run(FRAMES);
    const uint64_t readBacks = Direct3DReadBackCount() - before;
    std::printf("game frame, %d frames each at %d x %d\n", FRAMES, game.app.mWidth, game.app.mHeight);
    std::printf("%-10s %10s\n", "route", "frames/s");
    std::printf("%-10s %10.1f\n", "2D", flat);
    std::printf("%-10s %10.1f\n", "3D", rendered);
    std::printf("3D / 2D = %.2f; render-target read-backs during the 3D frames: %llu\n",
                flat > 0 ? rendered / flat : 0.0, static_cast<unsigned long long>(readBacks));
    return flat > 0 && rendered > 0 ? 0 : 1;
}
