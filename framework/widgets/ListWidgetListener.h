// ListWidgetListener.h - what a list tells its owner: clicks on lines, its removal from
// the widget tree, and changes of the line under the pointer.
#pragma once

namespace Orvo {

class ListWidgetListener {
public:
    virtual void ListLineClicked(int /*listId*/, int /*line*/, int /*clickCount*/) {}
    virtual void ListRemoved(int /*listId*/) {}
    virtual void ListHighlightChanged(int /*listId*/, int /*oldLine*/, int /*newLine*/) {}

protected:
    ~ListWidgetListener() = default;
};

}  // namespace Orvo
