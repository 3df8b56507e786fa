// SharedImageCache.cpp - the shared images' records: made and loaded once, waited for,
// and freed when nobody holds them.
#include "framework/app/SharedImageCache.h"

#include <tuple>

#include "framework/core/Common.h"
#include "platform/DebugOutput.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/Image.h"

namespace Orvo {

// The display's lock (once there is a display), then the set lock.
class SharedImageCache::Guard {
public:
    explicit Guard(const SharedImageCache& cache) : mDisplayGuard(DisplayGuard(cache.mDisplay)), mSetGuard(&cache.mSetLock) {}

private:
    static std::optional<CriticalSectionGuard> DisplayGuard(DDInterface* display) {
        if (display == nullptr) return std::nullopt;
        return std::optional<CriticalSectionGuard>(std::in_place, &display->mCritSect);
    }

    std::optional<CriticalSectionGuard> mDisplayGuard;
    CriticalSectionGuard mSetGuard;
};

SharedImageHandle SharedImageCache::Acquire(const std::string& path, const std::string& variant, bool* created) {
    const std::pair<std::string, std::string> key(MakeUpper(path), MakeUpper(variant));
    SharedImageHandle handle;
    bool isNew = false;
    {
        Guard guard(*this);
        auto found = mRecords.find(key);
        if (found == mRecords.end()) {
            found = mRecords.emplace(std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple()).first;
            isNew = true;
            std::lock_guard<std::mutex> loadGuard(mLoadMutex);
            mLoading.insert(&found->second);
        }
        handle = &found->second;
    }
    if (created != nullptr) *created = isNew;
    if (!isNew) {
        AwaitLoad(handle.mSharedImage);
        return handle;
    }
    // Loaded outside the locks, so that drawing goes on meanwhile; another thread asking
    // for the same image waits for this load instead of taking the record without it.
    Image* image = mLoader(path);
    {
        std::lock_guard<std::mutex> loadGuard(mLoadMutex);
        handle.mSharedImage->mImage = image;
        mLoading.erase(handle.mSharedImage);
    }
    mLoaded.notify_all();
    return handle;
}

void SharedImageCache::AwaitLoad(const SharedImage* record) {
    std::unique_lock<std::mutex> loadGuard(mLoadMutex);
    mLoaded.wait(loadGuard, [&] { return mLoading.count(record) == 0; });
}

void SharedImageCache::Discard(SharedImageHandle& handle) {
    SharedImage* record = handle.mSharedImage;
    handle.Release();
    if (record == nullptr) return;
    Guard guard(*this);
    for (auto it = mRecords.begin(); it != mRecords.end(); ++it) {
        if (&it->second != record) continue;
        // Another holder keeps the record (and its picture) alive.
        if (it->second.mRefCount.load() != 0) return;
        delete it->second.mImage;
        mRecords.erase(it);
        return;
    }
}

void SharedImageCache::ReleaseUnused() {
    Guard guard(*this);
    for (auto it = mRecords.begin(); it != mRecords.end();) {
        if (it->second.mRefCount.load() == 0) {
            delete it->second.mImage;
            it = mRecords.erase(it);
        } else {
            ++it;
        }
    }
}

void SharedImageCache::DeleteAll() {
    Guard guard(*this);
    for (auto& entry : mRecords) {
        ORVO_ASSERT(entry.second.mRefCount == 0, "aSharedImage->mRefCount == 0");
        delete entry.second.mImage;
        entry.second.mImage = nullptr;
    }
    mRecords.clear();
}

}  // namespace Orvo
