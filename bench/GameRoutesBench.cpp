// GameRoutesBench.cpp - the game's frame on both display routes in one run: the board
// drawn and presented in a real window through the 2D route (surfaces and software
// drawing) and through the Direct3D route (SDL's renderer), with the frames per second
// of each side by side and the render-target read-backs the 3D frames cost. Run it under
// an X server to measure the machine's own renderer; with SDL's dummy driver both routes
// draw in software.
#include <chrono>
#include <cstdio>
#include <memory>

#include "bench/BenchGame.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/Graphics.h"
#include "platform/Direct3D.h"
#include "platform/DirectDraw.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"

using namespace Orvo;
using namespace win32;

namespace {

constexpr int FRAMES = 300;

// The game with its media on a display in a window of its own, the walker on its way.
// The app owns the display, as in the game: it deletes the display after the pictures
// made for it, and the window goes after both.
struct GameOnScreen {
    std::unique_ptr<GameApp> owner = std::make_unique<GameApp>();
    GameApp& app = *owner;
    HWND window = nullptr;
    DDInterface* display = nullptr;
    std::unique_ptr<Board> board;

    bool Start() {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "GameRoutesBench";
        RegisterClassA(&windowClass);
        window = CreateWindowExA(0, "GameRoutesBench", "Game routes", WS_POPUP | WS_CAPTION, 0, 0, app.mWidth,
                                 app.mHeight, nullptr, nullptr, nullptr, nullptr);
        if (window == nullptr) return false;
        ShowWindow(window, SW_SHOW);
        display = new DDInterface(&app);
        app.mDisplayInterface = display;
        if (display->Init(window, true) != RESULT_OK) return false;
        board = benchsupport::LoadGame(app);
        if (app.mTileset == nullptr || app.mTargetImage == nullptr) return false;
        return app.mPathFound;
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
        owner.reset();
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
