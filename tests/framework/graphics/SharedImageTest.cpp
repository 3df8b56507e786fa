/*
 * Checks SharedImageHandle against a SharedImage record and against a plain image. Copies and
 * re-assignments move the record's mRefCount. The last release, while an application exists, sets
 * that application's mSharedImageCleanupPending. An unshared image marked with mOwnsUnshared is
 * deleted only by the handle that carries the mark. Empty, null and application-less handles
 * release without trouble.
 */
#include <gtest/gtest.h>

#include "framework/app/OrvoAppBase.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/SharedImage.h"

using namespace Orvo;

namespace {

// Counts how often an image is deleted.
class CountedImage : public Image {
public:
    // The counter is not owned and must outlive the image; the destructor bumps it, so a test can
    // see exactly when, and how often, a handle deletes the image.
    explicit CountedImage(int* deletions) : mDeletions(deletions) {}
    ~CountedImage() override { ++*mDeletions; }
    int* mDeletions;
};

}  // namespace

TEST(SharedImageHandleTest, CountsReferencesAndRequestsCleanUpAtZero) {
    // Constructed first, so the record reaching zero has an application to flag; the flag is still
    // false until the last handle goes.
    OrvoAppBase app;
    SharedImage record;
    Image picture;
    record.mImage = &picture;
    {
        SharedImageHandle first(&record);
        SharedImageHandle second(first);
        EXPECT_EQ(record.mRefCount, 2);
        EXPECT_EQ(second.GetImage(), &picture);
        const SharedImageHandle& sameHandle = second;
        second = sameHandle;  // self-assignment keeps the reference
        EXPECT_EQ(record.mRefCount, 2);
        first = &record;  // re-assigning the same record never passes through 0
        EXPECT_EQ(record.mRefCount, 2);
        EXPECT_FALSE(app.mSharedImageCleanupPending);
    }
    // Leaving the scope destroys both handles, taking the count from 2 to 0, and only that final
    // drop requests the clean-up.
    EXPECT_EQ(record.mRefCount, 0);
    EXPECT_TRUE(app.mSharedImageCleanupPending);
}

TEST(SharedImageHandleTest, OwnedUnsharedImageIsDeletedOnlyByItsOwner) {
    int deletions = 0;
    SharedImageHandle owner;
    owner = new CountedImage(&deletions);
    // Set after the assignment; copies do not inherit the mark, so the copy below releasing its
    // reference leaves the image alive.
    owner.mOwnsUnshared = true;
    {
        SharedImageHandle copy(owner);
        EXPECT_EQ(copy.GetImage(), owner.GetImage());
        EXPECT_FALSE(copy.mOwnsUnshared);
    }
    EXPECT_EQ(deletions, 0);
    owner = owner.GetImage();  // the image it holds: kept, not deleted
    EXPECT_EQ(deletions, 0);
    // Only the marked handle deletes the image, once, and leaves itself empty.
    owner.Release();
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(owner.GetImage(), nullptr);
}

TEST(SharedImageHandleTest, EmptyNullAndHeadlessReleases) {
    SharedImageHandle empty;
    EXPECT_EQ(empty.GetImage(), nullptr);
    EXPECT_EQ(empty.GetSharedImageImage(), nullptr);
    empty = static_cast<SharedImage*>(nullptr);
    EXPECT_EQ(empty.mSharedImage, nullptr);

    // No application exists here, so the release below takes the path without one.
    ASSERT_EQ(gAppBase, nullptr);
    SharedImage record;
    MemoryImage picture(nullptr);
    record.mImage = &picture;
    {
        SharedImageHandle handle(&record);
        EXPECT_EQ(static_cast<MemoryImage*>(handle), &picture);
    }
    EXPECT_EQ(record.mRefCount, 0);  // released without an application
}
