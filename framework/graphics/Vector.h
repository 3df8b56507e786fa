// Vector.h - the float points that OrvoMatrix3 transforms.
#pragma once

namespace Orvo {

class Vector2 {
public:
    float x = 0;
    float y = 0;

    Vector2() = default;
    Vector2(float px, float py) : x(px), y(py) {}
};

class Vector3 {
public:
    float x = 0;
    float y = 0;
    float z = 0;

    Vector3() = default;
    Vector3(float px, float py, float pz) : x(px), y(py), z(pz) {}
};

}  // namespace Orvo
