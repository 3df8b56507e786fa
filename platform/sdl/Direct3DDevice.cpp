// Direct3DDevice.cpp - the Direct3D 7 device over SDL2's renderer: triangles through
// SDL_RenderGeometry, blend factors as custom blend modes, textures kept as renderer
// copies of the surfaces' memory. The render target's pictures stay on the renderer:
// copies into it are drawn there, frames are shown from there (on the window's own
// renderer, for a display's device), and its memory is brought up to date only when
// something reads it.
#include "platform/sdl/Direct3DDevice.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <SDL2/SDL.h>
#include <link.h>

#include <climits>
#include <cstdlib>

#include "platform/ComRef.h"
#include "platform/SystemInfo.h"
#include "platform/sdl/DirectDrawSurface.h"
#include "platform/sdl/ScreenPresenter.h"
#include "platform/sdl/WindowSystem.h"

namespace win32 {

namespace {

// The GL and GLX query enums that OpenGlVideoMemory and OpenGlRendererName pass to functions
// looked up at run time, since no GL header is included here.
constexpr int GLX_RENDERER_VIDEO_MEMORY_MESA = 0x8187;
constexpr unsigned GL_RENDERER = 0x1F01;
constexpr unsigned GL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX = 0x9047;
constexpr unsigned GL_TEXTURE_FREE_MEMORY_ATI = 0x87FC;
// A renderer that can draw into textures: on a hidden window of its own, or borrowed from
// the window a display shows its frames in (the presentation owns that one).
struct RendererWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    HWND shownIn = nullptr;  // the window whose renderer is borrowed

    // Needs the main thread and SDL video; on a renderer failure the window just made is closed
    // again, so a false return leaves nothing open.
    bool Open() {
        if (!platform::detail::IsMainThread() || !platform::detail::EnsureVideo()) return false;
        window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
        if (window == nullptr) return false;
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
        if (renderer == nullptr) {
            Close();
            return false;
        }
        return true;
    }
    // Only the renderer is taken; window stays null, and shownIn is set only when a renderer came
    // back, so Close never destroys a borrowed renderer or its window.
    bool Borrow(HWND shown) {
        if (!platform::detail::IsMainThread()) return false;
        renderer = static_cast<SDL_Renderer*>(platform::detail::WindowRenderer(shown));
        shownIn = renderer != nullptr ? shown : nullptr;
        return renderer != nullptr;
    }
    // A borrowed renderer goes with its window; textures made on it go with it.
    bool Alive() const {
        return shownIn == nullptr ? renderer != nullptr : platform::detail::WindowRendererAlive(shownIn, renderer);
    }
    // Destroys only what Open made; for a borrowed renderer it merely forgets the pointers. Safe
    // to call twice, since everything is nulled.
    void Close() {
        if (shownIn == nullptr) {
            if (renderer != nullptr) SDL_DestroyRenderer(renderer);
            if (window != nullptr) SDL_DestroyWindow(window);
        }
        renderer = nullptr;
        window = nullptr;
        shownIn = nullptr;
    }
};

// Counts successful reads of a render target back into its memory; Direct3DReadBackCount reports
// it.
std::atomic<uint64_t> gReadBacks{0};

// Each GL driver family answers its own query: Mesa's renderer query in megabytes, the
// NVX extension with the dedicated memory in kilobytes, the ATI one with the free texture
// memory in kilobytes (the first of its four numbers). Asked on the current GL context.
uint64_t OpenGlVideoMemory() {
    using QueryMesa = int (*)(int, unsigned*);
    // Tried first; a zero answer or a failed query falls through to the extensions. For example
    // 2048 megabytes shifted by 20 gives 2147483648 bytes.
    auto query = reinterpret_cast<QueryMesa>(SDL_GL_GetProcAddress("glXQueryCurrentRendererIntegerMESA"));
    unsigned megabytes = 0;
    if (query != nullptr && query(GLX_RENDERER_VIDEO_MEMORY_MESA, &megabytes) != 0 && megabytes > 0) {
        return uint64_t(megabytes) << 20;
    }
    using GetIntegers = void (*)(unsigned, int*);
    auto getIntegers = reinterpret_cast<GetIntegers>(SDL_GL_GetProcAddress("glGetIntegerv"));
    if (getIntegers == nullptr) return 0;
    // Zeroed so a query that writes nothing leaves kilobytes[0] at 0, which is treated as no
    // answer.
    int kilobytes[4] = {};
    if (SDL_GL_ExtensionSupported("GL_NVX_gpu_memory_info")) {
        getIntegers(GL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX, kilobytes);
        // Kilobytes shifted by 10 give bytes: 4194304 KB becomes 4294967296 bytes.
        if (kilobytes[0] > 0) return uint64_t(kilobytes[0]) << 10;
    }
    if (SDL_GL_ExtensionSupported("GL_ATI_meminfo")) {
        getIntegers(GL_TEXTURE_FREE_MEMORY_ATI, kilobytes);
        if (kilobytes[0] > 0) return uint64_t(kilobytes[0]) << 10;
    }
    return 0;
}

std::string OpenGlRendererName() {
    using GetString = const unsigned char* (*)(unsigned);
    // Yields an empty string when glGetString cannot be found or returns null.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString != nullptr ? getString(GL_RENDERER) : nullptr;
    return name != nullptr ? reinterpret_cast<const char*>(name) : "";
}

}  // namespace

std::string GlDriverFile(const std::vector<std::string>& loaded, const std::string& systemDirectory) {
    // The hardware driver proper (Mesa's DRI module) names the card best; a vendor's GLX
    // library comes next, the GL dispatch library last.
    const char* const kinds[] = {"_dri.so", "libGLX_", "libGL.so"};
    // Kinds form the outer loop, so any DRI module wins over every GLX library, whatever order the
    // libraries were loaded in; within a kind, the first loaded match is taken.
    for (const char* kind : kinds) {
        for (const std::string& path : loaded) {
            const size_t slash = path.rfind('/');
            const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
            // Names that merely start with libGLX.so are never chosen, whichever kind is being
            // searched.
            if (name.find(kind) == std::string::npos || name.rfind("libGLX.so", 0) == 0) continue;
            const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash);
            // A library in the system directory is given by bare file name, anywhere else by full
            // path: with system directory /lib, /lib/dri/x_dri.so yields x_dri.so, but
            // /opt/x_dri.so stays whole.
            return !systemDirectory.empty() && directory == systemDirectory ? name : path;
        }
    }
    return "";
}

bool IsHardwareRenderer(bool accelerated, const std::string& description, bool softwareAccepted) {
    // An unaccelerated renderer is never hardware, even when software is accepted; the acceptance
    // only skips the name check.
    if (!accelerated) return false;
    if (softwareAccepted) return true;
    // Lower-cased so the software rasteriser names match however the driver capitalises them.
    std::string lower = description;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "lavapipe", "software rasterizer"}) {
        if (lower.find(software) != std::string::npos) return false;
    }
    return true;
}

GUID RendererIdentifier(const std::string& description, bool hardware) {
    GUID identifier{};
    // The 32-bit FNV-1a hash of the description (xor each byte in, then multiply), so equal
    // descriptions always give equal identifiers.
    uint32_t hash = 2166136261u;
    for (unsigned char c : description) hash = (hash ^ c) * 16777619u;
    identifier.Data1 = hash;
    // Data2 holds the length, cut to 16 bits, and Data3 tells software from hardware; Data4 stays
    // zero.
    identifier.Data2 = uint16_t(description.size());
    identifier.Data3 = hardware ? 0 : 1;
    return identifier;
}

namespace {

std::vector<std::string> LoadedLibraries() {
    std::vector<std::string> paths;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* context) {
            // Entries without a name, such as the main program, are skipped.
            if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0') return 0;
            char resolved[PATH_MAX] = {};
            // Symbolic links are resolved so the directory compared in GlDriverFile is the real
            // one; if resolving fails, the name is kept as the loader gave it.
            const char* name = realpath(info->dlpi_name, resolved) != nullptr ? resolved : info->dlpi_name;
            static_cast<std::vector<std::string>*>(context)->push_back(name);
            return 0;
        },
        &paths);
    return paths;
}

std::string SystemDirectory() {
    char directory[PATH_MAX] = {};
    const UINT length = GetSystemDirectoryA(directory, sizeof(directory));
    // A length not below the buffer size means the path did not fit, so that case and failure both
    // give an empty string.
    return length > 0 && length < sizeof(directory) ? std::string(directory) : std::string();
}

// Opens a throwaway hidden renderer to learn what SDL picked; if it cannot be opened or queried,
// the identity keeps available false and the rest at their defaults.
RendererIdentity ProbeRenderer() {
    RendererIdentity identity;
    RendererWindow probe;
    if (!probe.Open()) return identity;
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(probe.renderer, &info) == 0) {
        identity.available = true;
        identity.accelerated = (info.flags & SDL_RENDERER_ACCELERATED) != 0;
        identity.maxTextureWidth = info.max_texture_width;
        identity.maxTextureHeight = info.max_texture_height;
        identity.description = info.name != nullptr ? info.name : "";
        // The GL queries run while the probe renderer exists, so they are asked of its GL context;
        // other renderer backends keep no video memory figure or driver file.
        if (identity.description.rfind("opengl", 0) == 0) {
            const std::string gl = OpenGlRendererName();
            if (!gl.empty()) identity.description += ": " + gl;
            identity.videoMemory = OpenGlVideoMemory();
            identity.driverFile = GlDriverFile(LoadedLibraries(), SystemDirectory());
        }
        // Memory SDL's software renderer draws into is not video memory.
        if (!identity.accelerated) identity.videoMemory = 0;
        // Software is accepted only when the variable is exactly "1".
        const char* accept = std::getenv(SOFTWARE_RENDERER_ACCEPTED_ENV);
        const bool softwareAccepted = accept != nullptr && std::strcmp(accept, "1") == 0;
        identity.hardware = IsHardwareRenderer(identity.accelerated, identity.description, softwareAccepted);
        // Computed after hardware is known, so the same renderer named the same way gets a
        // different identifier when it counts as software.
        identity.identifier = RendererIdentifier(identity.description, identity.hardware);
    }
    probe.Close();
    return identity;
}

// Any blend without a case here, including the destination-colour factors, falls back to one.
SDL_BlendFactor ToSdlFactor(DWORD blend) {
    switch (blend) {
        case D3DBLEND_ZERO: return SDL_BLENDFACTOR_ZERO;
        case D3DBLEND_ONE: return SDL_BLENDFACTOR_ONE;
        case D3DBLEND_SRCCOLOR: return SDL_BLENDFACTOR_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR: return SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA: return SDL_BLENDFACTOR_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA: return SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
        default: return SDL_BLENDFACTOR_ONE;
    }
}

// The SDL pixel format of a surface's layout, 0 when there is none.
uint32_t SdlFormatOf(const DDPIXELFORMAT& format) {
    // For example 32 bits with red in 0xFF0000 and DDPF_ALPHAPIXELS gives ARGB8888, without the
    // alpha flag RGB888.
    const bool alpha = (format.dwFlags & DDPF_ALPHAPIXELS) != 0;
    if (format.dwRGBBitCount == 32) {
        if (format.dwRBitMask == 0xFF0000) return alpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888;
        if (format.dwBBitMask == 0xFF0000) return alpha ? SDL_PIXELFORMAT_ABGR8888 : SDL_PIXELFORMAT_BGR888;
    }
    if (format.dwRGBBitCount == 16) {
        // 4444 is tested before the 565 and 555 masks, and only when the surface claims alpha.
        if (alpha && format.dwRGBAlphaBitMask == 0xF000) return SDL_PIXELFORMAT_ARGB4444;
        if (format.dwRBitMask == 0xF800) return SDL_PIXELFORMAT_RGB565;
        if (format.dwBBitMask == 0xF800) return SDL_PIXELFORMAT_BGR565;
        if (format.dwRBitMask == 0x7C00) return SDL_PIXELFORMAT_RGB555;
        if (format.dwBBitMask == 0x7C00) return SDL_PIXELFORMAT_BGR555;
    }
    // At 24 bits any red mask other than 0xFF0000 is taken as BGR24.
    if (format.dwRGBBitCount == 24) return format.dwRBitMask == 0xFF0000 ? SDL_PIXELFORMAT_RGB24 : SDL_PIXELFORMAT_BGR24;
    return 0;
}

// A surface's copy on the renderer, and the surface generation it holds.
struct RendererCopy {
    platform::ComRef<DirectDrawSurface> surface;
    SDL_Texture* texture = nullptr;
    // Starts at all ones, marking a copy that holds no generation of its surface yet, so
    // TextureFor uploads it on first use.
    uint64_t generation = ~uint64_t(0);
    // Packed as the key's high value in the upper 32 bits and its low value in the lower 32, as
    // TextureFor builds it.
    uint64_t key = 0;  // the colour key a keyed copy was made with
};

// The reference counting both objects here share: they answer no other interfaces and
// delete themselves at their last release.
template <typename Interface>
class StandInObject : public Interface {
public:
    HRESULT QueryInterface(REFIID, void** object) override {
        // Every interface request fails and the out pointer is cleared, so callers never see a
        // stale pointer.
        if (object != nullptr) *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++mRefCount; }
    ULONG Release() override {
        const ULONG count = --mRefCount;
        if (count == 0) delete this;
        return count;
    }

private:
    // Starts at one, so the reference held by whoever made the object is counted from the start.
    std::atomic<ULONG> mRefCount{1};
};

class Direct3DDevice final : public StandInObject<IDirect3DDevice7>, public SurfaceHolder {
public:
    // The constructor's SetRenderTarget result is not kept; if no target was taken, mTarget has no
    // texture, and BindTarget and DrawPrimitive then fail.
    Direct3DDevice(RendererWindow window, DirectDrawSurface* target) : mWindow(window) { SetRenderTarget(target, 0); }

    HRESULT GetCaps(D3DDEVICEDESC7* desc) override {
        if (desc == nullptr) return DDERR_INVALIDPARAMS;
        *desc = D3DDEVICEDESC7{};
        const RendererIdentity* identity = GetRendererIdentity();
        SDL_RendererInfo info{};
        // The info comes from this device's own renderer, which may be a borrowed one and not the
        // probe's.
        SDL_GetRendererInfo(mWindow.renderer, &info);
        // A device rasterizes in hardware only where a graphics card draws the renderer.
        const bool hardware = (info.flags & SDL_RENDERER_ACCELERATED) != 0 && identity != nullptr && identity->hardware;
        desc->dwDevCaps = hardware ? D3DDEVCAPS_HWRASTERIZATION : 0;
        desc->dwMinTextureWidth = desc->dwMinTextureHeight = 1;
        desc->dwMaxTextureWidth = DWORD(std::max(info.max_texture_width, 0));
        desc->dwMaxTextureHeight = DWORD(std::max(info.max_texture_height, 0));
        desc->dwMaxTextureAspectRatio = 0;  // any aspect
        desc->dpcTriCaps.dwTextureCaps = D3DPTEXTURECAPS_POW2;
        // Blend factors are advertised only where the renderer accepts a composed blend mode;
        // CustomBlendsWork also leaves that mode set as the draw blend mode.
        if (CustomBlendsWork()) {
            desc->dpcTriCaps.dwSrcBlendCaps = D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCALPHA;
            desc->dpcTriCaps.dwDestBlendCaps = D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_INVSRCALPHA;
        }
        // Lines are given the same caps as triangles.
        desc->dpcLineCaps = desc->dpcTriCaps;
        if (identity != nullptr) desc->deviceGUID = identity->identifier;
        return DD_OK;
    }

    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) override {
        if (callback == nullptr) return DDERR_INVALIDPARAMS;
        // Offered in this order: 32-bit ARGB, 16-bit 4444 with alpha, and 16-bit 565; each maps to
        // a format SdlFormatOf knows.
        const DDPIXELFORMAT formats[] = {
            {sizeof(DDPIXELFORMAT), DDPF_RGB | DDPF_ALPHAPIXELS, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
            {sizeof(DDPIXELFORMAT), DDPF_RGB | DDPF_ALPHAPIXELS, 0, 16, 0xF00, 0xF0, 0xF, 0xF000},
            {sizeof(DDPIXELFORMAT), DDPF_RGB, 0, 16, 0xF800, 0x7E0, 0x1F, 0},
        };
        for (DDPIXELFORMAT format : formats) {
            // Any answer other than D3DENUMRET_OK stops the enumeration; the call still succeeds.
            if (callback(&format, context) != D3DENUMRET_OK) break;
        }
        return DD_OK;
    }

    HRESULT BeginScene() override {
        // Scenes do not nest: a second BeginScene fails until EndScene.
        if (mInScene) return DDERR_GENERIC;
        if (!platform::detail::IsMainThread()) return DDERR_GENERIC;
        // The scene counts as open even when binding then fails, so EndScene is still needed after
        // a DDERR_SURFACELOST.
        mInScene = true;
        return BindTarget() ? DD_OK : DDERR_SURFACELOST;
    }

    // The frame stays on the renderer: it is shown from there and read only on demand.
    HRESULT EndScene() override {
        if (!mInScene) return DDERR_GENERIC;
        mInScene = false;
        return DD_OK;
    }

    HRESULT SetRenderTarget(IDirectDrawSurface7* target, DWORD) override {
        auto* surface = dynamic_cast<DirectDrawSurface*>(target);
        // Checked in order: an unusable surface, a lost one, the current target (accepted with no
        // work), a dead renderer, then a surface some other holder owns.
        if (surface == nullptr || SdlFormatOf(surface->Request().format) == 0) return DDERR_INVALIDPARAMS;
        if (surface->IsLost() != DD_OK) return DDERR_SURFACELOST;
        if (mTarget.surface.Get() == surface) return DD_OK;
        if (!mWindow.Alive()) return DDERR_SURFACELOST;
        if (surface->Holder() != nullptr && surface->Holder() != this) return DDERR_SURFACEBUSY;
        // The old target's pictures are written back into its memory before the new one is taken.
        DropTarget();
        surface->AddRef();
        mTarget.surface.Reset(surface);
        // The texture is always ARGB8888 whatever the surface's format; BindTarget and
        // ReadTargetBack convert between the two.
        mTarget.texture = SDL_CreateTexture(mWindow.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                            int(surface->Request().width), int(surface->Request().height));
        if (mTarget.texture == nullptr) return DDERR_OUTOFVIDEOMEMORY;
        // Holding the surface makes it route reads, copies into it and showing through this
        // device's WriteBack, BltInto and ShowIn.
        surface->SetHolder(this);
        // Outside a scene the binding waits for BeginScene or the next draw.
        if (mInScene) BindTarget();
        return DD_OK;
    }

    HRESULT Clear(DWORD, D3DRECT*, DWORD flags, D3DCOLOR color, D3DVALUE, DWORD) override {
        // Depth and stencil clears are accepted and ignored, and so are the rectangles: a target
        // clear always covers the whole target.
        if ((flags & D3DCLEAR_TARGET) == 0) return DD_OK;
        if (!BindTarget()) return DDERR_SURFACELOST;
        SDL_SetRenderDrawBlendMode(mWindow.renderer, SDL_BLENDMODE_NONE);
        // D3DCOLOR is ARGB, so 0x80FF0000 gives red 255, green 0, blue 0 and alpha 128; with
        // blending off that alpha is stored as is.
        SDL_SetRenderDrawColor(mWindow.renderer, Uint8(color >> 16), Uint8(color >> 8), Uint8(color), Uint8(color >> 24));
        const int result = SDL_RenderClear(mWindow.renderer);
        mRendererAhead = true;
        return result == 0 ? DD_OK : DDERR_GENERIC;
    }

    HRESULT SetViewport(D3DVIEWPORT7* viewport) override {
        if (viewport == nullptr) return DDERR_INVALIDPARAMS;
        // Only stored; nothing here reads it back.
        mViewport = *viewport;
        return DD_OK;
    }

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        // Every state is kept by value; only alpha blending and the two blend factors are read, by
        // CurrentBlendMode.
        mRenderStates[state] = value;
        return DD_OK;
    }

    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override {
        if (stage != 0) return DDERR_UNSUPPORTED;
        // Only the magnification filter is read, by DrawPrimitive.
        mStageStates[state] = value;
        return DD_OK;
    }

    HRESULT SetTexture(DWORD stage, IDirectDrawSurface7* texture) override {
        if (stage != 0) return DDERR_UNSUPPORTED;
        // Clearing the texture makes later triangles take their vertex colours alone.
        if (texture == nullptr) {
            mTexture = nullptr;
            return DD_OK;
        }
        auto* surface = dynamic_cast<DirectDrawSurface*>(texture);
        if (surface == nullptr || SdlFormatOf(surface->Request().format) == 0) return DDERR_INVALIDPARAMS;
        // No reference is taken; PruneTextures never drops the copy of the bound texture.
        mTexture = surface;
        return DD_OK;
    }

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, void* vertices, DWORD count, DWORD) override {
        // Only pre-transformed, pre-lit vertices are drawn; positions are screen pixels.
        if (vertexFormat != D3DFVF_TLVERTEX || vertices == nullptr) return DDERR_INVALIDPARAMS;
        if (!mInScene || mTarget.texture == nullptr) return DDERR_GENERIC;
        if (!BindTarget()) return DDERR_SURFACELOST;
        const auto* in = static_cast<const D3DTLVERTEX*>(vertices);
        const SDL_BlendMode blend = CurrentBlendMode();
        // Marked before drawing, so even an empty or failed draw makes WriteBack read the target
        // again.
        mRendererAhead = true;
        // Lines ignore any bound texture.
        if (type == D3DPT_LINESTRIP || type == D3DPT_LINELIST) return DrawLines(type, in, count, blend);
        std::vector<int> indices = TriangleIndices(type, count);
        // Too few vertices or an unsupported primitive type draws nothing and still succeeds.
        if (indices.empty()) return DD_OK;
        std::vector<SDL_Vertex> out(count);
        for (DWORD i = 0; i < count; ++i) out[i] = ToSdlVertex(in[i]);
        SDL_Texture* texture = nullptr;
        if (mTexture != nullptr) {
            texture = TextureFor(mTexture, false);
            if (texture == nullptr) return DDERR_OUTOFVIDEOMEMORY;
            SDL_SetTextureBlendMode(texture, blend);
            // The fast path is tried only for four-vertex strips; the blend mode is set first
            // because CopyTexels draws with it.
            if (type == D3DPT_TRIANGLESTRIP && count == 4 && CopyTexels(texture, in)) return DD_OK;
            // Linear sampling only when D3DTFG_LINEAR was asked for; an unset filter reads as 0
            // and samples nearest.
            SDL_SetTextureScaleMode(texture, mStageStates[D3DTSS_MAGFILTER] == D3DTFG_LINEAR ? SDL_ScaleModeLinear
                                                                                              : SDL_ScaleModeNearest);
        } else {
            SDL_SetRenderDrawBlendMode(mWindow.renderer, blend);
        }
        const int result = SDL_RenderGeometry(mWindow.renderer, texture, out.data(), int(out.size()), indices.data(),
                                              int(indices.size()));
        return result == 0 ? DD_OK : DDERR_GENERIC;
    }

    // A strip that lays a texture's texels one to one onto whole pixels is a plain copy:
    // drawn as one, it is exact on every renderer (a software rasteriser may sample a
    // triangle's texels half a texel off) and cheaper. False for anything else.
    bool CopyTexels(SDL_Texture* texture, const D3DTLVERTEX* v) {
        int width = 0, height = 0;
        if (SDL_QueryTexture(texture, nullptr, nullptr, &width, &height) != 0) return false;
        const float left = v[0].sx + 0.5f, top = v[0].sy + 0.5f, right = v[3].sx + 0.5f, bottom = v[3].sy + 0.5f;
        // Vertices are expected in strip order: 0 at top left, 3 at bottom right, 1 at bottom left
        // and 2 at top right, with texture coordinates following the corners.
        const bool rectangle = v[1].sx == v[0].sx && v[1].sy == v[3].sy && v[2].sx == v[3].sx && v[2].sy == v[0].sy &&
                               v[1].tu == v[0].tu && v[1].tv == v[3].tv && v[2].tu == v[3].tu && v[2].tv == v[0].tv;
        const bool oneColour = v[1].color == v[0].color && v[2].color == v[0].color && v[3].color == v[0].color;
        if (!rectangle || !oneColour || right <= left || bottom <= top) return false;
        // Texture coordinates in 0 to 1 become texel positions: tu 0.25 on a 64 wide texture is
        // texel 16.
        const float u0 = v[0].tu * float(width), u1 = v[3].tu * float(width);
        const float v0 = v[0].tv * float(height), v1 = v[3].tv * float(height);
        const auto whole = [](float value) { return value == std::floor(value); };
        // For example vertices at 9.5,19.5 and 41.5,35.5 with tu and tv from 0 to 1 on a 32 by 16
        // texture give left 10, top 20, a 32 by 16 rectangle, and texels 0 to 32 by 0 to 16, so
        // the copy is taken.
        if (!whole(left) || !whole(top) || !whole(right) || !whole(bottom) || !whole(u0) || !whole(v0) ||
            u1 - u0 != right - left || v1 - v0 != bottom - top) {
            return false;
        }
        // The one vertex colour tints the copy the way the triangles would.
        const uint32_t c = v[0].color;
        SDL_SetTextureColorMod(texture, Uint8(c >> 16), Uint8(c >> 8), Uint8(c));
        SDL_SetTextureAlphaMod(texture, Uint8(c >> 24));
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
        const SDL_Rect from{int(u0), int(v0), int(u1 - u0), int(v1 - v0)};
        const SDL_Rect to{int(left), int(top), int(right - left), int(bottom - top)};
        const int result = SDL_RenderCopy(mWindow.renderer, texture, &from, &to);
        // The modulation is reset so later draws with this texture are not tinted by it.
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
        return result == 0;
    }

    // SurfaceHolder: the render target's pixels live on the renderer.
    void WriteBack(DirectDrawSurface& surface) override {
        // Does nothing for other surfaces, or when the memory is already as new as the renderer.
        if (&surface != mTarget.surface.Get() || !mRendererAhead) return;
        if (!platform::detail::IsMainThread() || !BindTarget()) return;
        // The flag stays set when reading fails, so the next reader tries again.
        if (ReadTargetBack()) mRendererAhead = false;
    }

    bool BltInto(DirectDrawSurface& surface, DirectDrawSurface& source, const RECT& from, const RECT& to,
                 bool useKey) override {
        // False leaves the copy undone here: not the target, or not on the main thread.
        if (&surface != mTarget.surface.Get() || !platform::detail::IsMainThread()) return false;
        if (SdlFormatOf(source.Request().format) == 0 || !BindTarget()) return false;
        // A keyed copy comes from the separate keyed cache, so one surface can have both kinds of
        // copy.
        SDL_Texture* texture = TextureFor(&source, useKey);
        if (texture == nullptr) return false;
        // Opaque pixels are copied as they are; keyed ones are transparent in the copy.
        SDL_SetTextureBlendMode(texture, useKey ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
        // RECT right and bottom are exclusive, so 10,20,42,36 becomes x 10, y 20, 32 by 16.
        const SDL_Rect src{from.left, from.top, from.right - from.left, from.bottom - from.top};
        const SDL_Rect dest{to.left, to.top, to.right - to.left, to.bottom - to.top};
        // Set before the copy, as in DrawPrimitive, so even a failed copy leads to a read back.
        mRendererAhead = true;
        return SDL_RenderCopy(mWindow.renderer, texture, &src, &dest) == 0;
    }

    bool ShowIn(DirectDrawSurface& surface, HWND window, const RECT& from, const RECT& to, bool fullScreen,
                int frameWidth, int frameHeight) override {
        // Only a device that borrowed that window's renderer shows the target; a device on a
        // hidden window always answers false.
        if (&surface != mTarget.surface.Get() || window != mWindow.shownIn || !BindTarget()) return false;
        return platform::detail::ShowTexture(window, mWindow.renderer, mTarget.texture, from, to, fullScreen,
                                             frameWidth, frameHeight);
    }

private:
    ~Direct3DDevice() override {
        // The target goes first, while the renderer still exists, so its last pictures can still
        // be read back into memory.
        DropTarget();
        for (auto& [serial, copy] : mTextures) DropCopy(copy);
        for (auto& [serial, copy] : mKeyedTextures) DropCopy(copy);
        // For a borrowed renderer this only forgets it; the window keeps it.
        mWindow.Close();
    }

    // Textures made on a renderer that went with its window are gone already.
    void DropCopy(RendererCopy& copy) {
        // Resets the copy so the slot can be reused for another surface.
        if (copy.texture != nullptr && mWindow.Alive()) SDL_DestroyTexture(copy.texture);
        copy.texture = nullptr;
        copy.surface.Reset();
        copy.generation = ~uint64_t(0);
    }

    // The target's last pictures go into its memory before the device lets go of it.
    void DropTarget() {
        DirectDrawSurface* surface = mTarget.surface.Get();
        if (surface == nullptr) return;
        WriteBack(*surface);
        // The holder is cleared only after the write back, because WriteBack acts only on the
        // current target.
        surface->SetHolder(nullptr);
        // The presentation is told the texture is going before DropCopy destroys it.
        platform::detail::ForgetTexture(mTarget.texture);
        DropCopy(mTarget);
        mRendererAhead = false;
    }

    bool CustomBlendsWork() const {
        const SDL_BlendMode additive = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE,
                                                                  SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                                                  SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
        // Leaves the additive mode set as the draw blend mode; every draw sets its own mode before
        // drawing.
        return SDL_SetRenderDrawBlendMode(mWindow.renderer, additive) == 0;
    }

    SDL_BlendMode CurrentBlendMode() {
        // Indexing inserts a zero for an unset state, so blending is off until ALPHABLENDENABLE is
        // set.
        if (mRenderStates[D3DRENDERSTATE_ALPHABLENDENABLE] == 0) return SDL_BLENDMODE_NONE;
        auto src = mRenderStates.find(D3DRENDERSTATE_SRCBLEND);
        auto dest = mRenderStates.find(D3DRENDERSTATE_DESTBLEND);
        const DWORD srcBlend = src != mRenderStates.end() ? src->second : D3DBLEND_ONE;
        // Unset factors default to one and zero, which compose into a mode that replaces the
        // target's pixels.
        const DWORD destBlend = dest != mRenderStates.end() ? dest->second : D3DBLEND_ZERO;
        // The two blends the framework draws with have modes every renderer knows (the
        // target's alpha, which they treat differently, is never shown).
        if (srcBlend == D3DBLEND_SRCALPHA && destBlend == D3DBLEND_INVSRCALPHA) return SDL_BLENDMODE_BLEND;
        if (srcBlend == D3DBLEND_SRCALPHA && destBlend == D3DBLEND_ONE) return SDL_BLENDMODE_ADD;
        const SDL_BlendFactor srcFactor = ToSdlFactor(srcBlend);
        const SDL_BlendFactor destFactor = ToSdlFactor(destBlend);
        // The same factors go to the alpha channel as to the colour channels.
        return SDL_ComposeCustomBlendMode(srcFactor, destFactor, SDL_BLENDOPERATION_ADD, srcFactor, destFactor,
                                          SDL_BLENDOPERATION_ADD);
    }

    // Direct3D puts pixel centres on whole coordinates, the renderer half a pixel in.
    static SDL_Vertex ToSdlVertex(const D3DTLVERTEX& v) {
        SDL_Vertex out;
        // For example a vertex at 10,20 lands at 10.5,20.5, the centre of the pixel Direct3D
        // means.
        out.position = SDL_FPoint{v.sx + 0.5f, v.sy + 0.5f};
        // The D3DCOLOR is split as ARGB: blue in the low byte, alpha in the high byte.
        out.color = SDL_Color{Uint8(v.color >> 16), Uint8(v.color >> 8), Uint8(v.color), Uint8(v.color >> 24)};
        out.tex_coord = SDL_FPoint{v.tu, v.tv};
        return out;
    }

    static std::vector<int> TriangleIndices(D3DPRIMITIVETYPE type, DWORD count) {
        std::vector<int> indices;
        if (count < 3) return indices;
        // A list of 6 gives 0,1,2,3,4,5 and drops any trailing vertices short of a triangle; a
        // strip of 4 gives 0,1,2 and 1,2,3; a fan of 4 gives 0,1,2 and 0,2,3.
        for (DWORD i = 0; i + 2 < count; ++i) {
            switch (type) {
                case D3DPT_TRIANGLELIST:
                    if (i % 3 == 0) indices.insert(indices.end(), {int(i), int(i + 1), int(i + 2)});
                    break;
                case D3DPT_TRIANGLESTRIP: indices.insert(indices.end(), {int(i), int(i + 1), int(i + 2)}); break;
                case D3DPT_TRIANGLEFAN: indices.insert(indices.end(), {0, int(i + 1), int(i + 2)}); break;
                // Any other primitive type gives no indices, so nothing is drawn.
                default: return {};
            }
        }
        return indices;
    }

    HRESULT DrawLines(D3DPRIMITIVETYPE type, const D3DTLVERTEX* in, DWORD count, SDL_BlendMode blend) {
        SDL_SetRenderDrawBlendMode(mWindow.renderer, blend);
        // A list takes vertex pairs, a strip joins each vertex to the next: with 5 vertices a list
        // draws 0-1 and 2-3 and drops vertex 4, a strip draws four segments.
        const DWORD step = type == D3DPT_LINELIST ? 2 : 1;
        for (DWORD i = 0; i + 1 < count; i += step) {
            // Each segment is drawn wholly in its first vertex's colour, at the positions given,
            // without the half-pixel shift triangles get.
            const uint32_t c = in[i].color;
            SDL_SetRenderDrawColor(mWindow.renderer, Uint8(c >> 16), Uint8(c >> 8), Uint8(c), Uint8(c >> 24));
            SDL_RenderDrawLineF(mWindow.renderer, in[i].sx, in[i].sy, in[i + 1].sx, in[i + 1].sy);
        }
        return DD_OK;
    }

    // The renderer's copy of a texture surface, uploaded again when the surface changed;
    // `keyed` makes the pixels of its source colour key transparent.
    SDL_Texture* TextureFor(DirectDrawSurface* surface, bool keyed) {
        // Pruning runs on every lookup, so copies of released surfaces go before a new one is
        // made.
        PruneTextures(mTextures);
        PruneTextures(mKeyedTextures);
        // Indexing makes an empty entry for a surface seen for the first time; the check below
        // then takes a reference to it.
        RendererCopy& copy = (keyed ? mKeyedTextures : mTextures)[surface];
        if (copy.surface.Get() != surface) {
            DropCopy(copy);
            surface->AddRef();
            copy.surface.Reset(surface);
        }
        const SurfaceRequest& request = surface->Request();
        DDCOLORKEY key{};
        // A keyed copy of a surface with no source key cannot be made; the entry stays, holding
        // the surface and no texture.
        if (keyed && !surface->SourceKey(&key)) return nullptr;
        const uint64_t keyStamp = keyed ? (uint64_t(key.dwColorSpaceHighValue) << 32 | key.dwColorSpaceLowValue) : 0;
        if (copy.texture == nullptr) {
            copy.texture = SDL_CreateTexture(mWindow.renderer,
                                             keyed ? uint32_t(SDL_PIXELFORMAT_ARGB8888) : SdlFormatOf(request.format),
                                             SDL_TEXTUREACCESS_STATIC, int(request.width), int(request.height));
            if (copy.texture == nullptr) return nullptr;
        }
        // A new key counts as a change as well, so a re-keyed surface is uploaded again even when
        // its pixels did not change.
        if (copy.generation != surface->Generation() || copy.key != keyStamp) {
            copy.generation = surface->Generation();
            copy.key = keyStamp;
            if (keyed) {
                UploadKeyed(copy.texture, *surface, key);
            } else {
                SDL_UpdateTexture(copy.texture, nullptr, surface->Pixels(), surface->Pitch());
            }
        }
        return copy.texture;
    }

    // The surface's pixels as opaque ARGB, those within the colour key fully transparent.
    static void UploadKeyed(SDL_Texture* texture, DirectDrawSurface& surface, const DDCOLORKEY& key) {
        const SurfaceRequest& request = surface.Request();
        const int width = int(request.width), height = int(request.height);
        const int bytes = int(request.format.dwRGBBitCount / 8);
        // Converted first into ARGB, then each pixel's own raw value decides whether it is keyed
        // out.
        std::vector<uint32_t> argb(size_t(width) * size_t(height));
        if (SDL_ConvertPixels(width, height, SdlFormatOf(request.format), surface.Pixels(), surface.Pitch(),
                              SDL_PIXELFORMAT_ARGB8888, argb.data(), width * 4) != 0) {
            return;
        }
        // The mask keeps the pixel's own bytes: 0xFFFF for 16-bit, 0xFFFFFF for 24-bit, all bits
        // for 32-bit.
        const uint32_t mask = bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = surface.Pixels() + size_t(y) * size_t(surface.Pitch());
            for (int x = 0; x < width; ++x) {
                uint32_t value = 0;
                std::memcpy(&value, row + size_t(x) * size_t(bytes), size_t(std::min(bytes, 4)));
                value &= mask;
                // The key is a range, low to high inclusive, compared on raw pixel values: with
                // both values 0, only all-zero pixels turn transparent.
                const bool keyedOut = value >= (key.dwColorSpaceLowValue & mask) &&
                                      value <= (key.dwColorSpaceHighValue & mask);
                uint32_t& pixel = argb[size_t(y) * size_t(width) + size_t(x)];
                // Every other pixel is made fully opaque, so any alpha the surface holds is
                // ignored in a keyed copy.
                pixel = keyedOut ? 0 : (pixel | 0xFF000000u);
            }
        }
        SDL_UpdateTexture(texture, nullptr, argb.data(), width * 4);
    }

    // Lets go of the copies of surfaces nobody else holds any more.
    void PruneTextures(std::map<DirectDrawSurface*, RendererCopy>& copies) {
        for (auto it = copies.begin(); it != copies.end();) {
            DirectDrawSurface* surface = it->second.surface.Get();
            bool alone = false;
            // The bound stage texture is kept even when nothing else holds it, since it holds no
            // reference of its own.
            if (surface != nullptr && surface != mTexture) {
                surface->AddRef();
                // Adding and releasing one reference reads the count without changing it; a count
                // of 1 means only this copy still holds the surface.
                alone = surface->Release() == 1;
            }
            if (alone) {
                DropCopy(it->second);
                it = copies.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Makes the target the renderer's drawing target (the window's presentation draws
    // elsewhere between frames), first bringing onto it what was drawn into its memory.
    bool BindTarget() {
        DirectDrawSurface* surface = mTarget.surface.Get();
        // Fails while there is no target texture or the renderer went with its window.
        if (surface == nullptr || mTarget.texture == nullptr || !mWindow.Alive()) return false;
        if (SDL_SetRenderTarget(mWindow.renderer, mTarget.texture) != 0) return false;
        // An unchanged generation means the texture already holds the memory's pictures, so
        // nothing is uploaded.
        if (mTarget.generation == surface->Generation()) return true;
        const SurfaceRequest& request = surface->Request();
        const int width = int(request.width);
        const int height = int(request.height);
        std::vector<uint32_t> argb(size_t(width) * size_t(height));
        if (SDL_ConvertPixels(width, height, SdlFormatOf(request.format), surface->Pixels(), surface->Pitch(),
                              SDL_PIXELFORMAT_ARGB8888, argb.data(), width * 4) != 0) {
            return false;
        }
        // Forced opaque so whatever the memory holds in its alpha bits never shows through a
        // blend.
        for (uint32_t& pixel : argb) pixel |= 0xFF000000;  // the target is opaque
        SDL_UpdateTexture(mTarget.texture, nullptr, argb.data(), width * 4);
        mTarget.generation = surface->Generation();
        return true;
    }

    // Reads what the renderer drew back into the target's memory (the target is bound).
    bool ReadTargetBack() {
        DirectDrawSurface* surface = mTarget.surface.Get();
        const SurfaceRequest& request = surface->Request();
        const int width = int(request.width);
        const int height = int(request.height);
        std::vector<uint32_t> argb(size_t(width) * size_t(height));
        // Reads the whole bound target, which must be the target texture, as BindTarget leaves it.
        if (SDL_RenderReadPixels(mWindow.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(), width * 4) != 0) {
            return false;
        }
        ++gReadBacks;
        SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_ARGB8888, argb.data(), width * 4, SdlFormatOf(request.format),
                          surface->Pixels(), surface->Pitch());
        // Marked current so the next BindTarget does not upload the memory just written back over
        // the renderer's pictures.
        mTarget.generation = surface->Generation();
        return true;
    }

    // Owned or borrowed, as Borrow and Open decide in CreateDevice.
    RendererWindow mWindow;
    // The target copy: surface, renderer texture, and the memory generation last put on or read
    // from the renderer.
    RendererCopy mTarget;
    // Plain copies of texture and blit sources, one per surface; keyed copies are kept apart in
    // mKeyedTextures.
    std::map<DirectDrawSurface*, RendererCopy> mTextures;
    std::map<DirectDrawSurface*, RendererCopy> mKeyedTextures;
    DirectDrawSurface* mTexture = nullptr;  // bound to stage 0; the caller holds it
    bool mInScene = false;
    bool mRendererAhead = false;  // the target's pictures on the renderer are newer than its memory
    D3DVIEWPORT7 mViewport{};
    std::map<DWORD, DWORD> mRenderStates;
    std::map<DWORD, DWORD> mStageStates;
};

class Direct3DObject final : public StandInObject<IDirect3D7> {
public:

    // The caller gets the device's one starting reference.
    HRESULT CreateDevice(REFIID deviceType, IDirectDrawSurface7* target, IDirect3DDevice7** device) override {
        if (device == nullptr) return DDERR_INVALIDPARAMS;
        *device = nullptr;
        // Only the HAL device type is made; any other gives E_NOINTERFACE.
        if (!(deviceType == IID_IDirect3DHALDevice)) return E_NOINTERFACE;
        auto* surface = dynamic_cast<DirectDrawSurface*>(target);
        if (surface == nullptr || (surface->Request().caps & DDSCAPS_3DDEVICE) == 0) return DDERR_INVALIDCAPS;
        // A display's device draws on the renderer of the window its frames go to, so that
        // they are shown without leaving it; any other device on a hidden window.
        RendererWindow window;
        const HWND shown = DirectDrawPrimaryWindow(surface->Request().ownerId);
        // When the display's window has no renderer to lend, or there is no display window, a
        // hidden window is tried instead; only when both fail is no device made.
        if (!(shown != nullptr && window.Borrow(shown)) && !window.Open()) return DDERR_GENERIC;
        auto* made = new Direct3DDevice(window, surface);
        *device = made;
        return DD_OK;
    }

private:
    ~Direct3DObject() = default;
};

}  // namespace

const RendererIdentity* GetRendererIdentity() {
    if (!platform::detail::IsMainThread()) return nullptr;
    // Probed once, on the first main-thread call; later calls share the result, and calls off the
    // main thread get null.
    static const RendererIdentity identity = ProbeRenderer();
    return &identity;
}

uint64_t Direct3DReadBackCount() { return gReadBacks.load(); }

IDirect3D7* CreateDirect3D() {
    const RendererIdentity* identity = GetRendererIdentity();
    // No Direct3D object when the probe found no usable renderer.
    if (identity == nullptr || !identity->available) return nullptr;
    return new Direct3DObject();
}

}  // namespace win32
