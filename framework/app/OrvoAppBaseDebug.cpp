// OrvoAppBaseDebug.cpp - the developer keys offered every key-down once Control+Alt+D
// turned them on, and the video statistics box one of them shows.
#include <map>
#include <optional>
#include <string>

#include "framework/app/ModVal.h"
#include "framework/app/OrvoAppBase.h"
#include "framework/app/Profiler.h"
#include "framework/core/Common.h"
#include "framework/display/DDInterface.h"
#include "framework/display/TexturePieceGrid.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/sound/SoundManager.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/SystemSound.h"
#include "platform/WindowMessages.h"

namespace Orvo {

// Modifiers come from the widget manager's held-key table, and without a widget manager all three
// read as not held. The result is true only for F8, F10 and F11; every other key gives false,
// including the Alt+R and F2 branches.
bool OrvoAppBase::HandleDebugKey(int key) {
    const bool shift = mWidgetMgr != nullptr && mWidgetMgr->IsKeyHeld(win32::VK_SHIFT);
    const bool ctrl = mWidgetMgr != nullptr && mWidgetMgr->IsKeyHeld(win32::VK_CONTROL);
    const bool alt = mWidgetMgr != nullptr && mWidgetMgr->IsKeyHeld(win32::VK_MENU);
    switch (key) {
    case 'R':
        if (!alt) return false;
        // Alt+R reparses the mod values. Success plays the system confirmation sound
        // asynchronously, and failure clears every held key.
        if (ReparseModValues()) {
            win32::PlaySoundA(SYSTEM_CONFIRMATION_SOUND, nullptr, win32::SND_ASYNC | win32::SND_FILENAME);
        } else if (mWidgetMgr != nullptr) {
            // The boxes took the key releases: nothing may stay held.
            mWidgetMgr->mKeyDown.fill(false);
        }
        return false;
    case win32::VK_F3:
        // Shift advances the overlay's mode instead of toggling it.
        ToggleFpsOverlay(shift);
        return false;
    case win32::VK_F8:
        // Shift+F8 flips 3D mode and reports the new state in a box, while F8 alone opens the
        // video statistics.
        if (shift) {
            Set3DMode(!Is3DMode(), true);
            // The box holds the loop: the window keeps showing the game meanwhile.
            ShowFrameNow();
            ShowMessageBoxA(FormatString("3D-Mode: %s", Is3DMode() ? "ON" : "OFF"), "Mode Switch", 0);
        } else {
            ShowVideoStats();
        }
        return true;
    case win32::VK_F10:
        // Ctrl switches the speed multiplier between 0.25 and 1.0, and any other value goes to
        // 0.25. Shift sets single-step state 0 with a timing reset, and F10 alone sets state 1.
        if (ctrl) {
            mSpeedMultiplier = mSpeedMultiplier == 0.25 ? 1.0 : 0.25;
        } else if (shift) {
            mSingleStepState = 0;
            ResetFrameTiming(false);
        } else {
            mSingleStepState = 1;
        }
        return true;
    case win32::VK_F11:
        if (shift) {
            DumpImages();
        } else {
            SaveScreenshot();
        }
        return true;
    case win32::VK_F2:
        // F2 starts the profiler or, when it runs, ends it and shows the results. The frame timing
        // is reset at the start and again after the results box closes.
        if (!Profiler::IsRunning()) {
            ResetFrameTiming(false);
            Profiler::Begin(false);
        } else {
            Profiler::End();
            ShowMessageBoxA(Profiler::FormatResults(), "Perf Results", 0);
            ResetFrameTiming(false);
        }
        return false;
    default: return false;
    }
}

void OrvoAppBase::ToggleFpsOverlay(bool advanceMode) {
    // Advancing always makes the overlay visible and steps mFpsMode through 0 and 1, while a plain
    // toggle flips visibility. All widgets are marked dirty so the change is redrawn, and the
    // count restarts whenever the overlay ends up shown.
    if (advanceMode) {
        mShowFps = true;
        mFpsMode = (mFpsMode + 1) % 2;
    } else {
        mShowFps = !mShowFps;
    }
    if (mWidgetMgr != nullptr) mWidgetMgr->MarkAllDirty();
    if (mShowFps) RestartFpsCount();
}

namespace {

// For each pixel format, the number of textured images and their summed texture memory.
struct TextureTotals {
    int count = 0;
    int bytes = 0;
};

}  // namespace

void OrvoAppBase::ShowVideoStats() {
    win32::DWORD total = 0;
    win32::DWORD free = 0;
    // Without a display or its DirectDraw 7 object both figures stay 0, so the line reads 0/0 KB.
    if (mDisplayInterface != nullptr && mDisplayInterface->mDD7 != nullptr) {
        win32::DDSCAPS2 caps{};
        caps.dwCaps = win32::DDSCAPS_VIDEOMEMORY;
        mDisplayInterface->mDD7->GetAvailableVidMem(&caps, &total, &free);
    }

    int imageCount = 0;
    int textureBytes = 0;
    std::map<int, TextureTotals> byFormat;
    {
        // The display's lock is taken before the image-set lock when there is a display, and both
        // are released at the end of the block.
        std::optional<CriticalSectionGuard> displayGuard;
        if (mDisplayInterface != nullptr) displayGuard.emplace(&mDisplayInterface->mCritSect);
        CriticalSectionGuard guard(&mImageSetLock);
        imageCount = int(mLiveImages.size());
        for (MemoryImage* image : mLiveImages) {
            const TexturePieceGrid* textures = image->mTextureData;
            // An image without texture data counts toward Num Images but adds no texture memory.
            if (textures == nullptr) continue;
            textureBytes += textures->mTexMemSize;
            TextureTotals& totals = byFormat[textures->mPixelFormat];
            ++totals.count;
            totals.bytes += textures->mTexMemSize;
        }
    }

    const char* support = Is3DRecommended() ? "Recommended" : Is3DSupported() ? "Supported" : "Unsupported";
    std::string text = FormatString("3D-Mode is %s (3D is %s on this system)\r\n\r\n", Is3DMode() ? "On" : "Off",
                                    support);
    text += FormatString("Num Images: %d\r\n", imageCount);
    text += FormatString("Num Sounds: %d\r\n", mSoundMgr != nullptr ? mSoundMgr->GetNumSounds() : 0);
    // Shifting by 10 gives KB, so 268435456 bytes in total is 262144 KB.
    text += FormatString("Video Memory: %s/%s KB\r\n", FormatWithThousands(int((total - free) >> 10)).c_str(),
                         FormatWithThousands(int(total >> 10)).c_str());
    text += FormatString("Texture Memory: %s KB\r\n", FormatWithThousands(textureBytes / 1024).c_str());
    const std::pair<int, const char*> formats[] = {{PIXELFORMAT_A8R8G8B8, "A8R8G8B8"},
                                                   {PIXELFORMAT_A4R4G4B4, "A4R4G4B4"},
                                                   {PIXELFORMAT_R5G6B5, "R5G6B5"},
                                                   {PIXELFORMAT_PALETTE8, "Palette8"}};
    for (const auto& [format, name] : formats) {
        // A format that no image uses gets a zero entry here and prints as 0 - 0 KB. Formats
        // outside these four count only in the Texture Memory total.
        const TextureTotals& totals = byFormat[format];
        text += FormatString("%s: %d - %s KB\r\n", name, totals.count, FormatWithThousands(totals.bytes / 1024).c_str());
    }
    ShowMessageBoxA(text, "Video Stats", 0);
}

}  // namespace Orvo
