// Node.cpp - child ownership and the update and draw walks of a scene node.
#include "game/Node.h"

namespace Quillmoor {

Node::~Node() {
    // First to last, as they were added.
    for (std::unique_ptr<Node>& child : mChildren) child.reset();
}

void Node::Update() {
    for (std::unique_ptr<Node>& child : mChildren) child->Update();
}

void Node::Draw(DrawContext* context) {
    for (std::unique_ptr<Node>& child : mChildren) child->Draw(context);
}

void Node::AddChild(Node* child) { mChildren.emplace_back(child); }

void Node::RemoveChild(int index) {
    if (index < 0 || index >= int(mChildren.size())) return;
    mChildren.erase(mChildren.begin() + index);
}

}  // namespace Quillmoor
