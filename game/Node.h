// Node.h - a node of the game's scene: it owns its children and hands update and draw
// calls down to them in order.
#pragma once

#include <memory>
#include <vector>

#include "game/DrawContext.h"

namespace Quillmoor {

class Node {
public:
    Node() = default;
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    virtual void Update();
    virtual void Draw(DrawContext* context);

    // The node owns the child from now on.
    void AddChild(Node* child);
    // Deletes the child at that position; an index outside the list does nothing.
    void RemoveChild(int index);
    int GetChildCount() const { return int(mChildren.size()); }
    bool IsEmpty() const { return mChildren.empty(); }

protected:
    std::vector<std::unique_ptr<Node>> mChildren;
};

}  // namespace Quillmoor
