// BenchGame.h - the game's scene for the benchmarks that draw its board, loaded by the
// game's own loading step, so they draw what the game draws.
#pragma once

#include <memory>

#include "game/Board.h"
#include "game/GameApp.h"
#include "platform/Files.h"

namespace benchsupport {

// Loads the game's map, pictures and font from the source tree through the game's loading
// step, with pictures made for the app's display (set mDisplayInterface first, and take it
// back before the app goes: the app deletes a display it still holds). Returns the board,
// sized to the game's window, with the walker sent toward a far tile; the app's
// mPathFound tells whether it found its way.
inline std::unique_ptr<Orvo::Board> LoadGame(Orvo::GameApp& app) {
    win32::SetCurrentDirectoryA(ORVO_SOURCE_DIR);
    app.LoadingThreadBody();
    auto board = std::make_unique<Orvo::Board>(&app);
    board->Resize(0, 0, app.mWidth, app.mHeight);
    board->MouseDown(700, 500, 1);
    return board;
}

}  // namespace benchsupport
