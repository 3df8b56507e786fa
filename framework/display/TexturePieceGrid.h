// TexturePieceGrid.h - the Direct3D textures the display keeps for one memory image, as far
// as the rest of the framework reads them: their memory and their pixel format.
#pragma once

namespace Orvo {

// Texture pixel formats as bit values.
enum PixelFormat {
    PixelFormat_Unknown = 0,
    PixelFormat_A8R8G8B8 = 1,
    PixelFormat_A4R4G4B4 = 2,
    PixelFormat_R5G6B5 = 4,
    PixelFormat_Palette8 = 8,
};

struct TexturePieceGrid {
    int mTexMemSize = 0;  // bytes of all texture pieces
    PixelFormat mPixelFormat = PixelFormat_Unknown;
};

}  // namespace Orvo
