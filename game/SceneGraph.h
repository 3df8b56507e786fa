// SceneGraph.h - the game's scene: one root node that owns everything drawn.
#pragma once

#include <memory>

#include "game/Node.h"

namespace Quillmoor {

class SceneGraph {
public:
    SceneGraph() : mRoot(std::make_unique<Node>()) {}

    Node* GetRoot() { return mRoot.get(); }
    void Update() { mRoot->Update(); }
    void Draw(DrawContext* context) { mRoot->Draw(context); }

private:
    std::unique_ptr<Node> mRoot;
};

}  // namespace Quillmoor
