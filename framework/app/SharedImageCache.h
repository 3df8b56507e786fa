// SharedImageCache.h - the shared images: one record for each upper-cased file name and
// variant, whose picture its first caller loads while later callers wait for it, and the
// freeing of records nobody holds.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "framework/core/CritSect.h"
#include "framework/graphics/SharedImage.h"

namespace Orvo {

class DDInterface;
class Image;

class SharedImageCache {
public:
    // Makes the picture of a new record; null when there is none to be had.
    using Loader = std::function<Image*(const std::string& path)>;

    // The loading thread acquires while the main thread draws: the records are guarded by
    // the display's lock once there is a display (`display` is where its owner keeps it)
    // and then by `setLock`, the order every walk of the application's images takes.
    SharedImageCache(DDInterface* const& display, CriticalSection& setLock, Loader loader)
        : mDisplay(display), mSetLock(setLock), mLoader(std::move(loader)) {}
    SharedImageCache(const SharedImageCache&) = delete;
    SharedImageCache& operator=(const SharedImageCache&) = delete;

    // The record of the path and variant (case does not matter), made and its picture
    // loaded when it is new (*created tells which).
    SharedImageHandle Acquire(const std::string& path, const std::string& variant, bool* created);
    // Lets go of the handle; its record goes with its picture when nobody else holds it.
    void Discard(SharedImageHandle& handle);
    // Frees every record nobody holds.
    void ReleaseUnused();
    // At shutdown: every record goes with its picture (none may still be held).
    void DeleteAll();

    // The number of records, as the map it keeps would tell.
    size_t size() const { return mRecords.size(); }
    bool empty() const { return mRecords.empty(); }

private:
    class Guard;
    void AwaitLoad(const SharedImage* record);

    DDInterface* const& mDisplay;
    CriticalSection& mSetLock;
    Loader mLoader;
    std::map<std::pair<std::string, std::string>, SharedImage> mRecords;
    // The records whose first caller is still loading the picture.
    std::set<const SharedImage*> mLoading;
    std::mutex mLoadMutex;
    std::condition_variable mLoaded;
};

}  // namespace Orvo
