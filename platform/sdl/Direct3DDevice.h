// Direct3DDevice.h - Direct3D 7 over SDL2's renderer: what the renderer of this machine
// is (its name, whether it is hardware, its memory and texture limits), and the Direct3D
// object that DirectDraw hands out.
#pragma once

#include "platform/Backend.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Direct3D.h"

namespace win32 {

// The renderer a hidden window gets on this machine, found once on the main thread.
struct RendererIdentity {
    bool available = false;      // a renderer with render targets could be made
    bool accelerated = false;    // SDL calls it accelerated
    bool hardware = false;       // a graphics card draws it (IsHardwareRenderer)
    std::string description;     // renderer name and, for OpenGL, its GL_RENDERER text
    uint64_t videoMemory = 0;    // bytes; 0 when the renderer has none or will not say
    // The GL driver library loaded for it: a bare file name when it lies in the system
    // directory (GetSystemDirectoryA), else its full path; empty without OpenGL.
    std::string driverFile;
    int maxTextureWidth = 0;
    int maxTextureHeight = 0;
    GUID identifier{};           // derived from the description, stable per adapter
};

// The GL driver file among the loaded libraries (full paths): a DRI driver first, then a
// vendor GLX library, then the GL library; bare when it lies in the system directory.
std::string GlDriverFile(const std::vector<std::string>& loaded, const std::string& systemDirectory);

// Set to "1", a software rasterizer counts as hardware: for tests that need the Direct3D
// route on a machine without a graphics card (Mesa under a virtual X server).
constexpr const char* SOFTWARE_RENDERER_ACCEPTED_ENV = "ORVO_ACCEPT_SOFTWARE_RENDERER";

// Whether a renderer is drawn by a graphics card: SDL accelerates it and its description
// names none of the GL software rasterizers (llvmpipe, softpipe, swrast, lavapipe, a
// "Software Rasterizer"), which SDL reports as accelerated although the processor draws
// every pixel. `softwareAccepted` lets an accelerated software rasterizer pass.
bool IsHardwareRenderer(bool accelerated, const std::string& description, bool softwareAccepted);

// The adapter identifier of a renderer: stable per description, and different for a
// software renderer than for a card of the same name, so that a verdict stored for the
// one never answers for the other.
GUID RendererIdentifier(const std::string& description, bool hardware);

// Null off the main thread or without a video driver.
const RendererIdentity* GetRendererIdentity();

// A new Direct3D object (one reference), or null when no renderer can be made.
IDirect3D7* CreateDirect3D();

}  // namespace win32
