// ComRef.h - one reference to a reference-counted stand-in object (a surface, a clipper,
// a sound buffer: anything with Release), given back when the holder lets go of it.
#pragma once

namespace platform {

template <typename T>
class ComRef {
public:
    ComRef() = default;
    // Takes over a reference the caller already holds.
    explicit ComRef(T* object) : mObject(object) {}
    ~ComRef() { Reset(); }
    ComRef(ComRef&& other) noexcept : mObject(other.Detach()) {}
    ComRef& operator=(ComRef&& other) noexcept {
        if (this != &other) Reset(other.Detach());
        return *this;
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;

    T* Get() const { return mObject; }
    T* operator->() const { return mObject; }
    explicit operator bool() const { return mObject != nullptr; }
    // Where a call that hands out a new reference stores it; any held one goes first.
    T** Put() {
        Reset();
        return &mObject;
    }
    // Hands the reference to the caller, who must release it.
    T* Detach() {
        T* object = mObject;
        mObject = nullptr;
        return object;
    }
    // Releases the held reference and takes over another (or none).
    void Reset(T* object = nullptr) {
        T* old = mObject;
        mObject = object;
        if (old != nullptr) old->Release();
    }

private:
    T* mObject = nullptr;
};

// Releases the reference a plain pointer holds, if any, and empties the pointer.
template <typename T>
void ReleaseInto(T*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

}  // namespace platform
