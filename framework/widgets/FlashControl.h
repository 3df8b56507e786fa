// FlashControl.h - the movie player a FlashWidget hosts, as the widget uses it, and the
// site through which the player reports back. The player is an outside component that
// this platform does not have: CreateFlashControl reports that it cannot be created, and
// the widget then runs without one. Tests put a player of their own in its place.
#pragma once

#include <memory>
#include <string>

#include "framework/core/Rect.h"
#include "platform/Win32Types.h"

namespace Orvo {

class Graphics;

// What the player calls on its host.
class FlashControlSite {
public:
    // The area the player wants redrawn, in the coordinates of its object rectangle; null
    // for the whole of it.
    virtual void InvalidateRect(const Rect* rect) = 0;
    virtual void InvalidateRgn() = 0;
    // A command the movie sent with its argument text.
    virtual void OnFSCommand(const std::string& command, const std::string& args) = 0;

protected:
    ~FlashControlSite() = default;
};

class FlashControl {
public:
    virtual ~FlashControl() = default;

    virtual void PutMovie(const std::string& path) = 0;
    virtual void PutTransparent() = 0;
    virtual void PutQuality(const std::string& quality) = 0;
    // False when the player could not start.
    virtual bool Play() = 0;
    virtual void StopPlay() = 0;
    virtual void Rewind() = 0;
    virtual void GotoFrame(int frame) = 0;
    virtual void Back() = 0;
    virtual void Forward() = 0;
    virtual bool IsPlaying() = 0;
    virtual int CurrentFrame() = 0;
    virtual std::string CurrentLabel(const std::string& target) = 0;
    virtual void CallFrame(const std::string& target, int frame) = 0;
    virtual void CallLabel(const std::string& target, const std::string& label) = 0;
    virtual std::string GetVariable(const std::string& name) = 0;
    virtual void SetVariable(const std::string& name, const std::string& value) = 0;
    virtual void SetObjectRect(const Rect& rect) = 0;
    // A mouse message at a point of the object rectangle's coordinate space.
    virtual void OnWindowMessage(uint32_t message, uint32_t wParam, int x, int y) = 0;
    // Draws the movie over what g's image holds, clipped to the area given in g's coordinates.
    virtual void Draw(Graphics* g, const Rect& clip) = 0;
    // The version as major x 65536 + minor.
    virtual int FlashVersion() = 0;
};

// The platform's player for the site: always null here, since neither "flash.ocx" nor a
// registered control exists on this platform.
std::unique_ptr<FlashControl> CreateFlashControl(FlashControlSite* site);

}  // namespace Orvo
