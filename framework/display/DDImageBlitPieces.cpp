// DDImageBlitPieces.cpp - many pieces of one source blitted into the locked surface in one
// pass, as a tile map's frame draws them: the surface is locked once, and of each piece
// the rows that are wholly opaque are copied and those wholly clear skipped, which is all
// the single blit does with such rows; every other row goes through the single blit.
#include <cstddef>
#include <cstdint>

#include "framework/display/DDImage.h"
#include "framework/display/DDInterface.h"
#include "framework/display/Surface16RowKernels.h"
#include "framework/graphics/BlitRowKernels.h"

namespace Orvo {

using namespace win32;

namespace {

enum class RowKind { OPAQUE, CLEAR, MIXED };

// A source row of `width` pixels from `at` on, told by its first pixel's alpha and the
// length of the run of like pixels that starts there.
RowKind KindOf(const uint32_t* native, const uint8_t* runs, size_t at, int width) {
    if (runs[at] < width) return RowKind::MIXED;
    const uint32_t alpha = native[at] >> 24;
    if (alpha == 255) return RowKind::OPAQUE;
    return alpha == 0 ? RowKind::CLEAR : RowKind::MIXED;
}

// Whether every row of a source rectangle is wholly opaque, worked out once for the
// pieces of one call: a map shows a few cels many times over. Without a run table (a
// copy route that skips nothing) every rectangle is copied whole.
class OpaqueRects {
public:
    OpaqueRects(const uint32_t* native, const uint8_t* runs, size_t pitch)
        : mNative(native), mRuns(runs), mPitch(pitch) {}

    bool AllOpaque(const Rect& rect) {
        if (mRuns == nullptr) return true;
        const uint32_t hash = uint32_t(rect.mX) * 7 + uint32_t(rect.mY) * 13 + uint32_t(rect.mWidth) * 3 +
                              uint32_t(rect.mHeight);
        Slot& slot = mSlots[hash % SLOTS];
        if (!slot.filled || !(slot.rect == rect)) slot = Slot{rect, Scan(rect), true};
        return slot.opaque;
    }

private:
    bool Scan(const Rect& rect) const {
        size_t at = size_t(rect.mY) * mPitch + size_t(rect.mX);
        for (int row = 0; row < rect.mHeight; ++row, at += mPitch) {
            if (KindOf(mNative, mRuns, at, rect.mWidth) != RowKind::OPAQUE) return false;
        }
        return true;
    }

    static constexpr uint32_t SLOTS = 16;
    struct Slot {
        Rect rect;
        bool opaque = false;
        bool filled = false;
    };
    const uint32_t* mNative;
    const uint8_t* mRuns;
    size_t mPitch;
    Slot mSlots[SLOTS];
};

}  // namespace

// Whether the single blit of each piece would take the run-length or copy route into the
// locked surface, untinted; those routes treat rows one by one, so a piece may be drawn
// by groups of rows. The source is then the memory image to draw from.
MemoryImage* DDImage::PieceRouteSource(Image* source, const Color& color, int drawMode) {
    if (IsD3DTarget() || drawMode != DRAW_MODE_NORMAL || !(color == Color::White) || source == this) return nullptr;
    CommitBits();
    if (!SurfaceDrawAllowed() || Is3DDisplay() || mLockForbidden) return nullptr;
    auto* memorySource = dynamic_cast<MemoryImage*>(source);
    if (memorySource == nullptr) return nullptr;
    memorySource->CommitBits();
    if (memorySource->mIsVolatile || memorySource->mPaletteColors != nullptr) return nullptr;
    // Without partial alpha, a source with a surface of its own is copied by DirectDraw.
    auto* surfaceSource = dynamic_cast<DDImage*>(source);
    const bool sourceHasSurface = surfaceSource != nullptr && surfaceSource->mSurface != nullptr;
    if (!memorySource->mHasAlpha && sourceHasSurface) return nullptr;
    return memorySource;
}

void DDImage::BlitPieces(Image* source, const BlitPiece* pieces, int count, const Color& color, int drawMode) {
    MemoryImage* memorySource = PieceRouteSource(source, color, drawMode);
    if (memorySource == nullptr || count <= 0) {
        Image::BlitPieces(source, pieces, count, color, drawMode);
        return;
    }
    source->mDrawn = true;
    GetSurface();
    if (!LockSurface()) {
        Image::BlitPieces(source, pieces, count, color, drawMode);
        return;
    }
    const DWORD depth = mLockedSurfaceDesc.ddpfPixelFormat.dwRGBBitCount;
    const uint32_t* native = memorySource->GetNativeAlphaData(mDDInterface);
    // The copy route of a source without transparent pixels copies every row whole.
    const bool copiesAll = !memorySource->mHasAlpha && !memorySource->mHasTrans;
    const uint8_t* runs = copiesAll ? nullptr : memorySource->GetRLAlphaData();
    if ((depth != 16 && depth != 32) || mLockedSurfaceDesc.lPitch <= 0 || native == nullptr ||
        (!copiesAll && runs == nullptr)) {
        UnlockSurface();
        Image::BlitPieces(source, pieces, count, color, drawMode);
        return;
    }
    const size_t pitch = size_t(memorySource->mWidth);
    OpaqueRects opaque(native, runs, pitch);
    for (int i = 0; i < count; ++i) {
        const BlitPiece& piece = pieces[i];
        const Rect& src = piece.srcRect;
        if (opaque.AllOpaque(src)) {
            CopyOpaqueRows(native + size_t(src.mY) * pitch + size_t(src.mX), pitch, piece.x, piece.y, src.mWidth,
                           src.mHeight);
        } else {
            BlitPieceRows(*memorySource, native, runs, piece);
        }
    }
    UnlockSurface();
    if (mSurface != nullptr) DiscardMemoryPixels();
}

// A piece with rows of more than one kind, drawn by groups of like rows.
void DDImage::BlitPieceRows(MemoryImage& source, const uint32_t* native, const uint8_t* runs, const BlitPiece& piece) {
    const Rect& src = piece.srcRect;
    const size_t sourcePitch = size_t(source.mWidth);
    const uint32_t* first = native + size_t(src.mY) * sourcePitch + size_t(src.mX);
    const uint8_t* firstRuns = runs + (first - native);
    auto at = [&](int row) { return size_t(row) * sourcePitch; };
    int row = 0;
    while (row < src.mHeight) {
        int end = row;
        while (end < src.mHeight && KindOf(first, firstRuns, at(end), src.mWidth) == RowKind::OPAQUE) ++end;
        if (end > row) {
            CopyOpaqueRows(first + at(row), sourcePitch, piece.x, piece.y + row, src.mWidth, end - row);
            row = end;
            continue;
        }
        const RowKind kind = KindOf(first, firstRuns, at(row), src.mWidth);
        for (++end; end < src.mHeight && KindOf(first, firstRuns, at(end), src.mWidth) == kind;) ++end;
        if (kind == RowKind::MIXED) {
            SurfaceBlitNormal(&source, piece.x, piece.y + row, Rect(src.mX, src.mY + row, src.mWidth, end - row),
                              Color::White);
        }
        row = end;
    }
}

void DDImage::CopyOpaqueRows(const uint32_t* source, size_t sourcePitch, int x, int y, int width, int height) {
    const DDSURFACEDESC& desc = mLockedSurfaceDesc;
    auto* destRow = static_cast<uint8_t*>(desc.lpSurface) + ptrdiff_t(y) * desc.lPitch;
    if (desc.ddpfPixelFormat.dwRGBBitCount == 32) {
        const PixelRows rows{reinterpret_cast<uint32_t*>(destRow) + x, size_t(desc.lPitch) / sizeof(uint32_t), source,
                             sourcePitch, width, height};
        ActiveBlitRows().copy(rows);
    } else {
        // The untinted value of an opaque source pixel on a 16-bit surface is the low half
        // of its display-layout value: the copy route's narrowing, with nothing to skip.
        const SurfaceRows16 rows{reinterpret_cast<uint16_t*>(destRow) + x, size_t(desc.lPitch) / sizeof(uint16_t),
                                 source, sourcePitch, width, height};
        ActiveSurface16Rows().copy(rows, false);
    }
}

}  // namespace Orvo
