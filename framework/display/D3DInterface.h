// D3DInterface.h - the Direct3D 7 side of the display: device set-up with its texture
// limits and formats, the per-frame scene and its states, the draw mode and filter
// switches, the error text protocol, image textures and the drawing primitives.
#pragma once

#include <list>
#include <set>
#include <string>

#include "framework/core/Color.h"
#include "framework/core/CritSect.h"
#include "framework/core/Point.h"
#include "framework/core/Rect.h"
#include "framework/core/TriangleVertex.h"
#include "framework/display/PixelFormat.h"
#include "framework/display/TexturePieceGrid.h"
#include "framework/graphics/OrvoMatrix3.h"
#include "platform/Direct3D.h"
#include "platform/DirectDraw.h"

namespace Orvo {

class DDInterface;
class Image;
class MemoryImage;

// The text of the last failed Direct3D call since the scene was last closed; the
// presentation switches the display to 2D while it is not empty.
extern std::string gD3DErrorString;
// The last scene could not set its render target.
extern bool gD3DFailed;
// Whether stage 0 currently filters linearly; SetLinearFilter sets states only on a change.
extern bool gLinearFilter;

class D3DInterface {
public:
    D3DInterface();
    virtual ~D3DInterface();
    D3DInterface(const D3DInterface&) = delete;
    D3DInterface& operator=(const D3DInterface&) = delete;

    // Set-up on the display's objects; false with gD3DErrorString set.
    bool Init(DDInterface* ddInterface);
    bool InitDevice();
    void SetupViewport();
    // Opens the frame's scene and sets its states; false while minimised or when the
    // render target cannot be set, and every draw then does nothing.
    bool OpenScene();
    // Ends an open scene and clears the error text.
    void CloseScene();
    // 0 normal, any other value additive.
    void SetDrawMode(int drawMode);
    static void SetLinearFilter(win32::IDirect3DDevice7* device, bool linear);
    // True for a failure: the context, ": " and the result's name go to gD3DErrorString
    // and to the application's registry value "Test3D\RuntimeError".
    static bool CheckDXResult(win32::HRESULT result, const char* context);
    void ReleaseAll();

    // Image textures.
    bool PrepareImageTextures(MemoryImage* image);
    bool ReadBackTextures(MemoryImage* image);
    void DropImageTextures(MemoryImage* image);
    bool BindImageTexture(MemoryImage* image);

    // Drawing.
    void Blit(Image* image, float x, float y, const Rect& src, const Color& color, int drawMode, bool linear);
    void BlitMirrored(Image* image, float x, float y, const Rect& src, const Color& color, int drawMode, bool linear);
    void BlitClipped(Image* image, float x, float y, const Rect& src, const Rect* clip, const Color& color,
                     int drawMode);
    void BlitStretched(Image* image, const Rect& dest, const Rect& src, const Rect* clip, const Color& color,
                       int drawMode, bool fast, bool mirror);
    void BlitRotated(Image* image, float x, float y, const Rect* clip, const Color& color, int drawMode, double angle,
                     float centerX, float centerY, const Rect& src);
    void BlitTransformed(Image* image, const Rect* clip, const Color& color, int drawMode, const Rect& src,
                         const OrvoMatrix3& matrix, bool linear, float x, float y, bool center);
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode);
    void FillRect(const Rect& rect, const Color& color, int drawMode);
    void FillPolygon(const Point* vertices, int count, const Rect* clip, const Color& color, int drawMode, int tx,
                     int ty);
    void DrawTriangle(const TriangleVertex& a, const TriangleVertex& b, const TriangleVertex& c, const Color& color,
                      int drawMode);
    void DrawTriangleTex(const TriangleVertex& a, const TriangleVertex& b, const TriangleVertex& c,
                         const Color& color, int drawMode, Image* texture, bool linear);
    void DrawTrianglesTex(const TriangleVertex (*triangles)[3], int count, const Color& color, int drawMode,
                          Image* texture, float tx, float ty, bool linear);
    void DrawTriangleStripTex(const TriangleVertex* vertices, int triangleCount, const Color& color, int drawMode,
                              Image* texture, float tx, float ty, bool linear);
    void PushTransform(const OrvoMatrix3& transform, bool concatenate);
    void PopTransform();

    win32::HWND mHWnd = nullptr;
    win32::IDirectDraw7* mDD7 = nullptr;  // borrowed from the display
    win32::IDirectDrawSurface7* mDDSDrawSurface = nullptr;
    win32::IDirect3D7* mD3D = nullptr;
    win32::IDirect3DDevice7* mD3DDevice = nullptr;
    win32::D3DVIEWPORT7 mD3DViewport{};
    bool mSceneBegun = false;
    std::set<MemoryImage*> mImageSet;
    std::list<OrvoMatrix3> mTransformStack;
    // The display whose lock guards mImageSet; null before Init.
    DDInterface* mDDInterface = nullptr;

private:
    // The prologue of a textured draw: scene, textures, draw mode; null when nothing is
    // to be drawn.
    TexturePieceGrid* BeginTexturedDraw(Image* image, int drawMode);
    bool BeginUntexturedDraw(int drawMode);
    bool IsMinimized() const;
    // The display's lock, which guards mImageSet; before Init, one of this object's own.
    CriticalSection* ImageSetLock();

    CriticalSection mOwnLock;
};

// (mAlpha << 24) | (mRed << 16) | (mGreen << 8) | mBlue.
uint32_t PackDrawColor(const Color& color);

}  // namespace Orvo
