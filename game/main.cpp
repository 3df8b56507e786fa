// main.cpp - the game's entry point: one application, initialised, run until it shuts
// down, then deleted.
#include "game/GameApp.h"
#include "platform/CommandLine.h"
#include "platform/Library.h"

int main(int argc, char** argv) {
    // The application reads its options (demo recording and playback) from here.
    platform::SetCommandLineFromArguments(argc, argv);
    Orvo::gHInstance = win32::GetModuleHandleA(nullptr);
    auto* app = new Orvo::GameApp();
    app->Initialize();
    app->Run();
    delete app;
    return 0;
}
