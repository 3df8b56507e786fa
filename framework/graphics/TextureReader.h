// TextureReader.h - what an image needs of the display to get its pixels back from the
// Direct3D textures they were uploaded to, once the textures are their only copy. The
// display implements it; the image reaches it through its registry.
#pragma once

namespace Orvo {

class MemoryImage;

class TextureReader {
public:
    // Fills the image's freshly allocated 32-bit pixels from its textures; false when the
    // image has no textures, or they are older than its pixels, or cannot be read.
    virtual bool ReadBackTextures(MemoryImage* image) = 0;

protected:
    ~TextureReader() = default;
};

}  // namespace Orvo
