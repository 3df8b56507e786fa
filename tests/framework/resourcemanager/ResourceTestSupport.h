// ResourceTestSupport.h - an application for the resource manager's tests (error boxes
// recorded, a sound manager that keeps a log), a manager whose records the tests can
// read, and small TGA pictures written with the image writer.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/app/OrvoAppBase.h"
#include "framework/resources/ImageLib.h"
#include "framework/resourcemanager/ResourceManager.h"
#include "framework/sound/SoundManager.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkingFolder.h"

namespace ResourceTest {

// Sound ids are taken lowest first; a file whose name holds "missing" does not load.
class LogSoundManager : public Orvo::SoundManager {
public:
    bool Initialized() override { return true; }
    int GetSoundIdFromFile(const std::string&) override { return -1; }
    bool LoadSound(unsigned int id, const std::string& fileName) override {
        if (id >= Orvo::SOUND_ID_COUNT || fileName.find("missing") != std::string::npos) return false;
        mLoaded[id] = fileName;
        return true;
    }
    void ReleaseSound(unsigned int id) override {
        mLoaded.erase(id);
        mReleased.push_back(int(id));
    }
    void SetVolume(double) override {}
    bool SetBaseVolume(unsigned int id, double volume) override {
        mVolumes[id] = volume;
        return true;
    }
    bool SetBasePan(unsigned int id, int pan) override {
        mPans[id] = pan;
        return true;
    }
    Orvo::SoundInstance* GetSoundInstance(unsigned int) override { return nullptr; }
    void ReleaseSounds() override { mLoaded.clear(); }
    void ReleaseChannels() override {}
    double GetMasterVolume() override { return 1.0; }
    void SetMasterVolume(double) override {}
    void Flush() override {}
    void SetCooperativeWindow(win32::HWND, bool) override {}
    void StopAllSounds() override {}
    int GetFreeSoundId() override {
        for (unsigned id = 0; id < mIdLimit; ++id) {
            if (mLoaded.count(id) == 0) return int(id);
        }
        return -1;
    }
    int GetNumSounds() override { return int(mLoaded.size()); }

    unsigned mIdLimit = Orvo::SOUND_ID_COUNT;
    std::map<unsigned, std::string> mLoaded;
    std::vector<int> mReleased;
    std::map<unsigned, double> mVolumes;
    std::map<unsigned, int> mPans;
};

struct TestApp : Orvo::OrvoAppBase {
    TestApp() {
        mSounds = new LogSoundManager();
        mSoundMgr = mSounds;
    }
    void ShowErrorBoxA(const std::string& text) override { mErrors.push_back(text); }
    std::vector<std::string> mErrors;
    LogSoundManager* mSounds;  // owned by the application as its sound manager
};

// The manager with its records and position in reach.
struct TestManager : Orvo::ResourceManager {
    using ResourceManager::ResourceManager;
    using ResourceManager::mCurResGroup;
    using ResourceManager::mDefaultIdPrefix;
    using ResourceManager::mDefaultPath;
    using ResourceManager::mFontMap;
    using ResourceManager::mImageMap;
    using ResourceManager::mResGroupMap;
    using ResourceManager::mSoundMap;

    ImageRes* Image(const std::string& id) { return Record<ImageRes>(mImageMap, id); }
    SoundRes* Sound(const std::string& id) { return Record<SoundRes>(mSoundMap, id); }
    FontRes* Font(const std::string& id) { return Record<FontRes>(mFontMap, id); }
    std::vector<std::string> GroupIds(const std::string& group) {
        std::vector<std::string> ids;
        for (BaseRes* res : mResGroupMap[group]) ids.push_back(res->mId);
        return ids;
    }

private:
    template <typename Res>
    static Res* Record(ResMap& map, const std::string& id) {
        auto found = map.find(id);
        return found == map.end() ? nullptr : static_cast<Res*>(found->second);
    }
};

// Writes a TGA picture (read back exactly) and returns its path.
inline std::string WriteTga(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
    uint32_t* bits = new uint32_t[pixels.size()];
    std::copy(pixels.begin(), pixels.end(), bits);
    Orvo::ImageLib::Image image(width, height, bits);
    EXPECT_TRUE(Orvo::ImageLib::WriteTgaImage(path, &image));
    return path;
}

inline std::vector<uint32_t> Filled(int count, uint32_t pixel) { return std::vector<uint32_t>(size_t(count), pixel); }

// A folder that is the working directory for the test's life.
class ScratchCwd {
public:
    ScratchCwd() : mDir("orvo-res"), mHere(mDir.Path()) {}
    const TempDir& Dir() const { return mDir; }

private:
    TempDir mDir;
    testsupport::WorkingFolder mHere;
};

// A manifest document of one group's body.
inline std::string Manifest(const std::string& groupBody, const std::string& group = "Main") {
    return "<ResourceManifest>\n<Resources id=\"" + group + "\">\n" + groupBody + "\n</Resources>\n</ResourceManifest>\n";
}

}  // namespace ResourceTest
