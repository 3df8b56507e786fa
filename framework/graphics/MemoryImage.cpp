// MemoryImage.cpp - pixel storage, its forms (bits, palette, display layout, textures)
// and the derived tables.
#include "framework/graphics/MemoryImage.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "framework/graphics/ImageRegistry.h"
#include "framework/graphics/NativeDisplay.h"
#include "framework/graphics/TextureReader.h"
#include "framework/resources/ImageLib.h"
#include "platform/DebugOutput.h"

namespace Orvo {

namespace {

// The 8-8-8 layout, used where no display describes one (images made without a display).
const NativeDisplay& DefaultLayout() {
    // Built once, on first use. The masks place red, green and blue at bits 16, 8 and 0;
    // NativeEntry puts alpha in the top byte itself.
    static const NativeDisplay layout = [] {
        NativeDisplay d;
        d.mBitsPerPixel = 32;
        d.mRedMask = 0xFF0000;
        d.mGreenMask = 0x00FF00;
        d.mBlueMask = 0x0000FF;
        d.mRedBitCount = d.mGreenBitCount = d.mBlueBitCount = 8;
        d.mRedShift = 16;
        d.mGreenShift = 8;
        d.mBlueShift = 0;
        return d;
    }();
    return layout;
}

const NativeDisplay& LayoutOf(NativeDisplay* display) { return display ? *display : DefaultLayout(); }

// Null when no registry is registered or the registry has no display; callers then use the default
// layout.
NativeDisplay* GlobalDisplay() {
    ImageRegistry* registry = ImageRegistry::Current();
    return registry ? registry->GetNativeDisplay() : nullptr;
}

// Has the same contents as a registry's table; it serves images made without a registry.
constexpr std::array<uint8_t, 512> kSaturateTable = ImageRegistry::MakeSaturateTable();

template <typename T>
T* Duplicate(const T* from, size_t count) {
    // A null source stays null, so a form the source lacks is also absent in the copy; count is in
    // elements.
    if (!from) return nullptr;
    T* copy = new T[count];
    std::memcpy(copy, from, count * sizeof(T));
    return copy;
}

template <typename T>
void FreeArray(T*& p) {
    // Nulling the pointer lets later presence checks and repeated frees see the array as gone.
    delete[] p;
    p = nullptr;
}

// One premultiplied entry of the display-layout table.
uint32_t NativeEntry(uint32_t p, const NativeDisplay& d) {
    const uint32_t a = p >> 24;
    // Premultiplies by (a + 1) / 256. For example, red 200 with alpha 255 stays 200, and with
    // alpha 127 it becomes 100. Each channel is then cut to the display's bit count and moved to
    // its shift, while alpha keeps the top byte unchanged.
    const uint32_t r = ((p & 0x00FF0000) * (a + 1)) >> 8;
    const uint32_t g = ((p & 0x0000FF00) * (a + 1)) >> 8;
    const uint32_t b = ((p & 0x000000FF) * (a + 1)) >> 8;
    return (((r >> (24 - d.mRedBitCount)) << d.mRedShift) & d.mRedMask) |
           (((g >> (16 - d.mGreenBitCount)) << d.mGreenShift) & d.mGreenMask) |
           (((b >> (8 - d.mBlueBitCount)) << d.mBlueShift) & d.mBlueMask) | (a << 24);
}

// One channel of a display-layout entry back to 8 bits, un-premultiplied.
uint32_t UnpremultiplyChannel(uint32_t v, uint32_t a, uint32_t mask, int shift, int bitCount) {
    // Dividing by a + 1 keeps alpha 0 from dividing by zero. Traced for 8-8-8 red: the
    // premultiplied value 100 at alpha 127 gives (100 << 24) / 128 = 200 << 16, which comes back
    // as 200.
    return (((((v & mask) << 8) / (a + 1)) & mask) << 8) >> (shift + bitCount);
}

// Writes run lengths for one row: each byte counts the pixels from it to the end of its
// run of like class, itself included, capped at 255.
template <typename ClassOf>
void BuildRunRow(uint8_t* out, int width, ClassOf classOf) {
    // Walks the row right to left, so each count includes the pixels after it. For example,
    // classes A A B give 2 1 1; in a 300-pixel run, every count above 255 is written as 255.
    int run = 0;
    int nextClass = -1;
    for (int x = width - 1; x >= 0; --x) {
        const int cls = classOf(x);
        run = (cls == nextClass) ? run + 1 : 1;
        nextClass = cls;
        out[x] = uint8_t(run > 255 ? 255 : run);
    }
}

// Class 0 is fully transparent, class 1 is opaque and class 2 is partly transparent.
int AlphaClass(uint32_t pixel) {
    const uint32_t alpha = pixel >> 24;
    return alpha == 0 ? 0 : (alpha == 255 ? 1 : 2);
}

}  // namespace

MemoryImage::MemoryImage() : mApp(ImageRegistry::Current()) { InitStorage(); }

MemoryImage::MemoryImage(ImageRegistry* app) : mApp(app) { InitStorage(); }

// An image without a registry is never registered, and it uses the default layout and the constant
// saturate table.
void MemoryImage::InitStorage() {
    if (mApp) mApp->RegisterMemoryImage(this);
}

MemoryImage::MemoryImage(const MemoryImage& other)
    : Image(other),
      mChangeCount(other.mChangeCount),
      mTextureFlags(other.mTextureFlags),
      mAlphaFlagsForced(other.mAlphaFlagsForced),
      mHasTrans(other.mHasTrans),
      mHasAlpha(other.mHasAlpha),
      mIsVolatile(other.mIsVolatile),
      mPurgeRequested(other.mPurgeRequested),
      mPalettizeRequested(other.mPalettizeRequested),
      mBitsChanged(other.mBitsChanged),
      mApp(other.mApp) {
    // The source may hold only a display table or textures. In that case, bits are made in it for
    // the copy and freed again afterwards, so the source keeps its form.
    MemoryImage& source = const_cast<MemoryImage&>(other);
    const bool madeBits = !source.mBits && !source.mPaletteColors;
    if (madeBits) source.GetBits();
    const size_t pixels = source.PixelCount();
    // The extra element copies the guard word after the last pixel.
    mBits = Duplicate(source.mBits, pixels + 1);
    mPaletteColors = Duplicate(source.mPaletteColors, 256);
    mPaletteIndices = Duplicate(source.mPaletteIndices, pixels);
    // A palettized image's display table has one entry per palette colour, not one per pixel.
    mNativeAlphaData = Duplicate(source.mNativeAlphaData, source.mPaletteColors ? 256 : pixels);
    mRLAlphaData = Duplicate(source.mRLAlphaData, pixels);
    mRLAdditiveData = Duplicate(source.mRLAdditiveData, pixels);
    if (madeBits) source.FreeBits();
    if (mApp) mApp->RegisterMemoryImage(this);
}

MemoryImage::~MemoryImage() {
    if (mApp) mApp->UnregisterMemoryImage(this);
    FreeBits();
    FreeTables();
    FreePalette();
}

void MemoryImage::FreeBits() { FreeArray(mBits); }

void MemoryImage::FreeTables() {
    FreeArray(mNativeAlphaData);
    FreeArray(mRLAlphaData);
    FreeArray(mRLAdditiveData);
}

void MemoryImage::FreePalette() {
    FreeArray(mPaletteIndices);
    FreeArray(mPaletteColors);
}

const uint8_t* MemoryImage::SaturateTable() const {
    return mApp ? mApp->mSaturateTable.data() : kSaturateTable.data();
}

bool MemoryImage::SetSizeChecked(int width, int height) {
    // Checking through a division means width times height cannot overflow. Height 0 is valid with
    // any width, while a rejected size leaves a 0x0 image and returns false.
    const bool valid = width >= 0 && height >= 0 &&
                       (height == 0 || size_t(width) <= MAX_IMAGE_PIXELS / size_t(height));
    mWidth = valid ? width : 0;
    mHeight = valid ? height : 0;
    return valid;
}

void MemoryImage::AllocateBits() {
    // The extra word holds MEMORYCHECK_ID, which BitsChanged asserts is still there.
    mBits = new (std::nothrow) uint32_t[PixelCount() + 1];
    if (!mBits) {
        // Out of memory: the image becomes empty rather than half-made.
        FreePalette();
        FreeTables();
        mWidth = mHeight = 0;
        mBits = new uint32_t[1];
    }
    mBits[PixelCount()] = MEMORYCHECK_ID;
}

uint32_t* MemoryImage::GetBits() {
    // Pixels come from the first form present: the palette, the display table, textures read back,
    // or else zeros.
    if (mBits) return mBits;
    AllocateBits();
    const size_t count = PixelCount();
    if (mPaletteColors && mPaletteIndices) {
        for (size_t i = 0; i < count; ++i) mBits[i] = mPaletteColors[mPaletteIndices[i]];
        // The palette's 256-entry display table is dropped with it, since it would otherwise be
        // read as one entry per pixel.
        FreePalette();
        FreeArray(mNativeAlphaData);
    } else if (mNativeAlphaData) {
        const NativeDisplay& d = LayoutOf(GlobalDisplay());
        for (size_t i = 0; i < count; ++i) {
            const uint32_t v = mNativeAlphaData[i];
            const uint32_t a = v >> 24;
            const uint32_t r = UnpremultiplyChannel(v, a, d.mRedMask, d.mRedShift, d.mRedBitCount);
            const uint32_t g = UnpremultiplyChannel(v, a, d.mGreenMask, d.mGreenShift, d.mGreenBitCount);
            const uint32_t b = UnpremultiplyChannel(v, a, d.mBlueMask, d.mBlueShift, d.mBlueBitCount);
            mBits[i] = (r << 16) | (g << 8) | b | (a << 24);
        }
    } else if (!ReadBackTextures()) {
        std::fill_n(mBits, count, 0u);
    }
    return mBits;
}

bool MemoryImage::ReadBackTextures() {
    if (!mTextureData || !mApp) return false;
    TextureReader* reader = mApp->GetTextureReader();
    return reader != nullptr && reader->ReadBackTextures(this);
}

void MemoryImage::SetBits(const uint32_t* bits, int width, int height, bool commitBits) {
    // Passing the image's own bits changes nothing, and the change count is not bumped.
    if (bits && bits == mBits) return;
    FreePalette();
    if (width != mWidth || height != mHeight || !mBits) {
        FreeBits();
        SetSizeChecked(width, height);
        AllocateBits();
    }
    const size_t count = PixelCount();
    // When the given size was rejected or the bits are null, the pixels are zeroed instead of
    // copied.
    if (bits && size_t(width) * size_t(height) == count) {
        std::memcpy(mBits, bits, count * sizeof(uint32_t));
    } else {
        std::fill_n(mBits, count, 0u);
    }
    mBits[count] = MEMORYCHECK_ID;
    BitsChanged();
    if (commitBits) CommitBits();
}

void MemoryImage::TakeBits(ImageLib::Image& decoded, bool commitBits) {
    // Owning the decoder's buffer here frees it on every path where it is not adopted.
    std::unique_ptr<uint32_t[]> bits(decoded.mBits);
    decoded.mBits = nullptr;
    // The buffer is adopted only when the decoder left room for the guard word; otherwise SetBits
    // copies it.
    if (!decoded.mGuardRoom || bits == nullptr) {
        SetBits(bits.get(), decoded.mWidth, decoded.mHeight, commitBits);
        return;
    }
    FreePalette();
    FreeBits();
    // A rejected size leaves an empty one-word image, and the decoder buffer is freed.
    if (!SetSizeChecked(decoded.mWidth, decoded.mHeight)) {
        AllocateBits();
    } else {
        mBits = bits.release();
        mBits[PixelCount()] = MEMORYCHECK_ID;
    }
    BitsChanged();
    if (commitBits) CommitBits();
}

void MemoryImage::Create(int width, int height) {
    FreeBits();
    // A new picture: an old palette or textures of another size must not come back.
    FreePalette();
    DropTextureData();
    SetSizeChecked(width, height);
    // Without bits or a palette, both flags stay set until CommitBits recomputes them.
    mHasTrans = true;
    mHasAlpha = true;
    BitsChanged();
}

void MemoryImage::BitsChanged() {
    mBitsChanged = true;
    ++mChangeCount;
    // Every change to the pixels makes the run and display tables stale.
    FreeTables();
    if (mBits) {
        ORVO_ASSERT(mBits[PixelCount()] == MEMORYCHECK_ID, "mBits[mWidth*mHeight] == MEMORYCHECK_ID");
    }
}

void MemoryImage::CommitBits() {
    // Flags forced by SetAlphaFlags are never recomputed, and mBitsChanged then stays set.
    if (!mBitsChanged || mAlphaFlagsForced) return;
    if (mBits) {
        bool hasTrans = false;
        bool hasAlpha = false;
        const size_t count = PixelCount();
        for (size_t i = 0; i < count; ++i) {
            const uint32_t alpha = mBits[i] >> 24;
            hasTrans |= alpha == 0;
            hasAlpha |= alpha != 0 && alpha != 255;
        }
        mHasTrans = hasTrans;
        mHasAlpha = hasAlpha;
    } else if (mPaletteColors) {
        mHasTrans = false;
        mHasAlpha = false;
        // All 256 entries are scanned, including colours no pixel uses.
        for (int i = 0; i < 256; ++i) {
            const uint32_t alpha = mPaletteColors[i] >> 24;
            mHasTrans |= alpha == 0;
            mHasAlpha |= alpha != 0 && alpha != 255;
        }
    } else {
        mHasTrans = true;
        mHasAlpha = false;
    }
    mBitsChanged = false;
}

void MemoryImage::SetAlphaFlags(bool hasTrans, bool hasAlpha) {
    mAlphaFlagsForced = true;
    mHasTrans = hasTrans;
    mHasAlpha = hasAlpha;
}

void MemoryImage::SetVolatile(bool isVolatile) { mIsVolatile = isVolatile; }

void MemoryImage::Clear() {
    // GetBits is called first, so a palettized or purged image turns back into bits before it is
    // cleared.
    uint32_t* bits = GetBits();
    if (bits == nullptr) return;
    std::fill_n(bits, PixelCount(), 0u);
    BitsChanged();
}

uint32_t* MemoryImage::GetNativeAlphaData(NativeDisplay* display) {
    // The table is cached, so a different display passed later is ignored until the table is
    // dropped.
    if (mNativeAlphaData) return mNativeAlphaData;
    CommitBits();
    const NativeDisplay& layout = LayoutOf(display);
    if (mPaletteColors) {
        mNativeAlphaData = new uint32_t[256];
        for (int i = 0; i < 256; ++i) mNativeAlphaData[i] = NativeEntry(mPaletteColors[i], layout);
        return mNativeAlphaData;
    }
    const uint32_t* bits = GetBits();
    if (bits == nullptr) return nullptr;
    const size_t count = PixelCount();
    mNativeAlphaData = new uint32_t[count];
    for (size_t i = 0; i < count; ++i) mNativeAlphaData[i] = NativeEntry(bits[i], layout);
    return mNativeAlphaData;
}

uint8_t* MemoryImage::GetRLAlphaData() {
    CommitBits();
    if (mRLAlphaData) return mRLAlphaData;
    const size_t count = PixelCount();
    const int width = mWidth;
    auto table = std::make_unique_for_overwrite<uint8_t[]>(count);
    if (mPaletteColors && mPaletteIndices) {
        for (int y = 0; y < mHeight; ++y) {
            const uint8_t* row = mPaletteIndices + size_t(y) * size_t(width);
            BuildRunRow(table.get() + size_t(y) * size_t(width), width,
                        [&](int x) { return AlphaClass(mPaletteColors[row[x]]); });
        }
    } else {
        // The display table keeps each pixel's alpha byte unchanged, so it gives the same classes
        // as the bits.
        const uint32_t* source = mNativeAlphaData ? mNativeAlphaData : GetBits();
        if (source == nullptr) return nullptr;
        for (int y = 0; y < mHeight; ++y) {
            const uint32_t* row = source + size_t(y) * size_t(width);
            BuildRunRow(table.get() + size_t(y) * size_t(width), width, [&](int x) { return AlphaClass(row[x]); });
        }
    }
    mRLAlphaData = table.release();
    return mRLAlphaData;
}

// Pixels are classed by whether their display-layout colour bits are zero. Because of
// premultiplication, an alpha-0 pixel always counts as zero; for example, (255 * 1) >> 8 is 0.
uint8_t* MemoryImage::GetRLAdditiveData(NativeDisplay* display) {
    if (mRLAdditiveData) return mRLAdditiveData;
    const uint32_t* native = GetNativeAlphaData(display);
    if (native == nullptr) return nullptr;
    const size_t count = PixelCount();
    const int width = mWidth;
    uint8_t* table = new uint8_t[count];
    for (int y = 0; y < mHeight; ++y) {
        uint8_t* out = table + size_t(y) * size_t(width);
        if (mPaletteColors && mPaletteIndices) {
            const uint8_t* row = mPaletteIndices + size_t(y) * size_t(width);
            BuildRunRow(out, width, [&](int x) { return (native[row[x]] & 0xFFFFFF) == 0 ? 0 : 1; });
        } else {
            const uint32_t* row = native + size_t(y) * size_t(width);
            BuildRunRow(out, width, [&](int x) { return (row[x] & 0xFFFFFF) == 0 ? 0 : 1; });
        }
    }
    mRLAdditiveData = table;
    return mRLAdditiveData;
}

void MemoryImage::PurgeBits() {
    mPurgeRequested = true;
    // In Direct3D mode, pixels are dropped only when textures hold them; otherwise the purge stays
    // requested but nothing is freed.
    if (mApp && mApp->Is3DMode()) {
        if (!mTextureData) return;
        FreeBits();
        // A display table made from the palette has one entry per colour; without the
        // palette it would be read as one entry per pixel.
        if (mPaletteColors) FreeArray(mNativeAlphaData);
        FreePalette();
        return;
    }
    if (!mBits && !mPaletteIndices) return;
    // The display table is made before the bits are freed, so it keeps the pixels.
    GetNativeAlphaData(GlobalDisplay());
    // A palettized image keeps its palette and indices: its display table holds one entry
    // per colour, not per pixel, so it cannot stand in for them.
    FreeBits();
}

void MemoryImage::DropSoftwareTables() {
    // Bits are made first, so freeing the display table cannot lose the only copy of the pixels.
    if (!mBits && !mPaletteIndices) GetBits();
    FreeTables();
}

void MemoryImage::DropNativeData() {
    if (!mBits && !mPaletteIndices) GetBits();
    FreeArray(mNativeAlphaData);
    // The additive runs are built from the display table, so they go with it.
    FreeArray(mRLAdditiveData);
}

void MemoryImage::DropTextureData() {
    if (mApp) mApp->DropImageTextures(this);
}

void MemoryImage::DropAllCaches() {
    DropSoftwareTables();
    DropTextureData();
}

void MemoryImage::ReapplyStorageFlags() {
    // Palettize runs before the purge, so a purge acts on the palettized form.
    if (mPalettizeRequested) Palettize();
    if (mPurgeRequested) PurgeBits();
}

bool MemoryImage::Palettize() {
    CommitBits();
    if (mPaletteColors) return true;
    const uint32_t* bits = GetBits();
    if (bits == nullptr) return false;
    const size_t count = PixelCount();
    auto indices = std::make_unique_for_overwrite<uint8_t[]>(count);
    // Zeroed: an image without pixels gets a palette with no colour written into it.
    auto colors = std::make_unique<uint32_t[]>(256);
    if (!BuildExactPalette(bits, mWidth, mHeight, indices.get(), colors.get())) {
        // The request flag is cleared, so ReapplyStorageFlags does not try again; the image keeps
        // its bits.
        mPalettizeRequested = false;
        return false;
    }
    FreeBits();
    // The per-pixel display table would be misread against a palette, so it is dropped along with
    // the bits.
    FreeArray(mNativeAlphaData);
    mPaletteIndices = indices.release();
    mPaletteColors = colors.release();
    mPalettizeRequested = true;
    return true;
}

}  // namespace Orvo
