// D3DTestImage.h - the self-test's small ARGB pictures: filled, striped, uploaded into a
// 64 x 64 texture and drawn as screen quads, and the checks run on the read-back.
#pragma once

#include <cstdint>

#include "platform/Direct3D.h"

namespace Orvo {

class D3DTestImage {
public:
    D3DTestImage() = default;
    D3DTestImage(int width, int height);
    virtual ~D3DTestImage();
    D3DTestImage(const D3DTestImage& other);
    D3DTestImage& operator=(const D3DTestImage& other);
    bool operator==(const D3DTestImage& other) const;

    void Resize(int width, int height);
    void Clear();
    // The rectangle must lie inside the image.
    void FillRect(int x, int y, int width, int height, uint32_t color);
    // Even columns opaque black, odd columns opaque white.
    void FillStripes();
    void CopyToTexture32(win32::IDirectDrawSurface7* texture, int x, int y, int width, int height);
    void CopyToTexture16(win32::IDirectDrawSurface7* texture, int x, int y, int width, int height);
    void DrawPiece(win32::IDirect3DDevice7* device, win32::IDirectDrawSurface7* texture, float x, float y, int srcX,
                   int srcY, int width, int height, uint32_t color);
    void Draw(win32::IDirect3DDevice7* device, win32::IDirectDrawSurface7* texture, float x, float y,
              uint32_t color);
    // Counts the pixels of the top-left area farther than the threshold from the colour;
    // true when the area is uniform (every pixel equal to its first, all 32 bits).
    bool CheckColor(uint32_t color, int& count, int width, int height) const;
    // Wrong pixels of an area whose columns alternate black and white from (x, y).
    int CountStripeErrors(int width, int height, int x, int y) const;

    uint32_t* GetBits() const { return mBits; }
    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }

    uint32_t* mBits = nullptr;
    int mWidth = 0;
    int mHeight = 0;

private:
    template <typename Convert>
    void CopyToTexture(win32::IDirectDrawSurface7* texture, int x, int y, int width, int height, int bytes,
                       Convert convert);
};

}  // namespace Orvo
