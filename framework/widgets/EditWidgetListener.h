// EditWidgetListener.h - what an edit field asks and tells its owner: Enter pressed, and
// whether a key, a character or a whole new text is allowed.
#pragma once

#include <string>

namespace Orvo {

class EditWidgetListener {
public:
    virtual void EditTextEntered(int /*id*/, const std::string& /*text*/) {}
    virtual bool AllowEditKey(int /*id*/, int /*keyCode*/) { return true; }
    virtual bool AllowEditChar(int /*id*/, char /*c*/) { return true; }
    virtual bool AllowEditText(int /*id*/, const std::string& /*text*/) { return true; }

protected:
    ~EditWidgetListener() = default;
};

}  // namespace Orvo
