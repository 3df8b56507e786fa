// PaintingD3DDevice.h - a recording device that also paints: axis-aligned textured strips
// of four vertices go into a 32-bit render target with the blend factors set (or opaque,
// when blending is switched off), texels sampled by the nearest texel and multiplied by
// the vertex colour.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>

#include "FakeD3DDevice.h"

namespace displaytest {

// Every interface call is forwarded to recorder and its result returned; only SetRenderTarget,
// SetTexture, SetRenderState, Clear and DrawPrimitive also keep state or paint pixels.
class PaintingD3DDevice final : public IDirect3DDevice7 {
public:
    FakeD3DDevice recorder;
    // When false, Blend returns the modulated texel unchanged, so quads paint opaque whatever
    // blend factors were set.
    bool honourBlending = true;
    // Set by SetRenderTarget; while null, Clear and PaintQuad leave every surface alone.
    IDirectDrawSurface7* target = nullptr;  // not owned

    HRESULT QueryInterface(REFIID iid, void** object) override { return recorder.QueryInterface(iid, object); }
    ULONG AddRef() override { return recorder.AddRef(); }
    ULONG Release() override { return recorder.Release(); }
    HRESULT GetCaps(D3DDEVICEDESC7* desc) override { return recorder.GetCaps(desc); }
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) override {
        return recorder.EnumTextureFormats(callback, context);
    }
    HRESULT BeginScene() override { return recorder.BeginScene(); }
    HRESULT EndScene() override { return recorder.EndScene(); }
    HRESULT SetRenderTarget(IDirectDrawSurface7* surface, DWORD flags) override {
        target = surface;
        return recorder.SetRenderTarget(surface, flags);
    }
    HRESULT Clear(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD stencil) override {
        // Every pixel of the target gets color whatever rects lists; the rectangles, z and stencil
        // reach only the recorder.
        ForEachTargetPixel([color](uint32_t& pixel) { pixel = color; });
        return recorder.Clear(count, rects, flags, color, z, stencil);
    }
    HRESULT SetViewport(D3DVIEWPORT7* viewport) override { return recorder.SetViewport(viewport); }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        // Only the two blend factors are kept for Blend; every other state reaches only the
        // recorder.
        if (state == D3DRENDERSTATE_SRCBLEND) srcBlend = value;
        if (state == D3DRENDERSTATE_DESTBLEND) destBlend = value;
        return recorder.SetRenderState(state, value);
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override {
        return recorder.SetTextureStageState(stage, state, value);
    }
    HRESULT SetTexture(DWORD stage, IDirectDrawSurface7* surface) override {
        texture = surface;
        return recorder.SetTexture(stage, surface);
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD format, void* vertices, DWORD count, DWORD flags) override {
        const HRESULT result = recorder.DrawPrimitive(type, format, vertices, count, flags);
        // Painting follows recording and needs D3DTLVERTEX data with the top-left corner first and
        // the bottom-right last; other primitives or counts are only recorded.
        if (type == D3DPT_TRIANGLESTRIP && count == 4) PaintQuad(static_cast<const D3DTLVERTEX*>(vertices));
        return result;
    }

private:
    template <typename Paint>
    void ForEachTargetPixel(Paint paint) {
        if (target == nullptr) return;
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof(desc);
        // A failed lock leaves the target untouched. Rows start lPitch bytes apart, and each pixel
        // is read as 32 bits.
        if (target->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) < 0) return;
        for (DWORD y = 0; y < desc.dwHeight; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(desc.lpSurface) + y * DWORD(desc.lPitch));
            for (DWORD x = 0; x < desc.dwWidth; ++x) paint(row[x]);
        }
        target->Unlock(nullptr);
    }

    // Any factor outside these three, D3DBLEND_ZERO included, weighs 0. For example, INVSRCALPHA
    // with alpha 0x40 gives 191.
    static uint32_t Factor(DWORD blend, uint32_t srcAlpha) {
        switch (blend) {
            case D3DBLEND_ONE: return 255;
            case D3DBLEND_SRCALPHA: return srcAlpha;
            case D3DBLEND_INVSRCALPHA: return 255 - srcAlpha;
            default: return 0;
        }
    }

    // Locks the texture once per texel. With no texture or a failed lock it returns opaque white,
    // so Modulate keeps the vertex colour as it is.
    uint32_t Texel(int u, int v) const {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof(desc);
        if (texture == nullptr || texture->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) < 0) {
            return 0xFFFFFFFF;
        }
        uint32_t value = 0;
        std::memcpy(&value, static_cast<uint8_t*>(desc.lpSurface) + v * desc.lPitch + u * 4, 4);
        texture->Unlock(nullptr);
        return value;
    }

    // Spans the rectangle from v[0] to v[3] and takes its one colour from v[0].
    void PaintQuad(const D3DTLVERTEX* v) {
        const float left = v[0].sx, top = v[0].sy, right = v[3].sx, bottom = v[3].sy;
        const uint32_t diffuse = v[0].color;
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof(desc);
        DDSURFACEDESC2 size{};
        size.dwSize = sizeof(size);
        if (texture != nullptr && texture->GetSurfaceDesc(&size) < 0) return;
        // Without a texture, size stays zeroed and sampling works as if over 64 by 64.
        if (size.dwWidth == 0) size.dwWidth = size.dwHeight = 64;
        if (target == nullptr || target->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) < 0) return;
        // All texels are sampled before the first pixel changes, so a texture that is also the
        // target never reads this quad's own writes.
        std::vector<std::pair<int, uint32_t>> writes;
        for (int y = 0; y < int(desc.dwHeight); ++y) {
            for (int x = 0; x < int(desc.dwWidth); ++x) {
                // Pixel centres sit on whole coordinates.
                if (float(x) < left || float(x) >= right || float(y) < top || float(y) >= bottom) continue;
                // For example, with left 0, right 4 and tu 0 to 1, x 2 gives across 0.5, which is
                // u 32 on a 64-wide texture. A coordinate of exactly 1 would give 64, and the min
                // below clamps it to 63.
                const float across = v[0].tu + (float(x) - left) / (right - left) * (v[3].tu - v[0].tu);
                const float down = v[0].tv + (float(y) - top) / (bottom - top) * (v[3].tv - v[0].tv);
                const int u = int(across * float(size.dwWidth));
                const int t = int(down * float(size.dwHeight));
                writes.emplace_back(y * int(desc.dwWidth) + x,
                                    Texel(std::min(u, int(size.dwWidth) - 1), std::min(t, int(size.dwHeight) - 1)));
            }
        }
        for (const auto& [at, texel] : writes) {
            // Splits the flat index back into row (at / width, stepped by lPitch bytes) and column
            // (at % width).
            uint32_t* pixel = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(desc.lpSurface) +
                                                          (at / int(desc.dwWidth)) * desc.lPitch) +
                              at % int(desc.dwWidth);
            *pixel = Blend(Modulate(texel, diffuse), *pixel);
        }
        target->Unlock(nullptr);
    }

    // Each byte, alpha included, is multiplied and then truncated by /255. For example, 0x80 by
    // 0xFF stays 0x80, and 0x80 by 0x80 gives 0x40.
    static uint32_t Modulate(uint32_t texel, uint32_t diffuse) {
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            out |= ((((texel >> shift) & 0xFF) * ((diffuse >> shift) & 0xFF)) / 255) << shift;
        }
        return out;
    }

    // The factors come from src's alpha, and the result is always opaque. For example, src 200 at
    // alpha 128 over dest 100 with SRCALPHA and INVSRCALPHA gives (25600 + 12700) / 255 = 150;
    // sums above 255 are capped.
    uint32_t Blend(uint32_t src, uint32_t dest) const {
        if (!honourBlending) return src;
        const uint32_t alpha = src >> 24;
        const uint32_t sf = Factor(srcBlend, alpha);
        const uint32_t df = Factor(destBlend, alpha);
        uint32_t out = 0xFF000000;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t channel = (((src >> shift) & 0xFF) * sf + ((dest >> shift) & 0xFF) * df) / 255;
            out |= std::min<uint32_t>(channel, 255) << shift;
        }
        return out;
    }

    // With ONE and ZERO, Blend yields the source colour with alpha forced to 0xFF.
    DWORD srcBlend = D3DBLEND_ONE;
    DWORD destBlend = D3DBLEND_ZERO;
    IDirectDrawSurface7* texture = nullptr;
};

}  // namespace displaytest
