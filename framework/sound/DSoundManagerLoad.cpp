// DSoundManagerLoad.cpp - filling a sound id from a file. The file decoders (WAV, MP3
// through FMOD, Ogg Vorbis, AU) and the cache of decoded sounds are not built yet: each
// loader reports failure, so with a device every load fails and the id keeps its name.
#include "framework/sound/DSoundManager.h"

namespace Orvo {

bool DSoundManager::LoadSound(unsigned int id, const std::string& fileName) {
    if (id >= SOUND_ID_COUNT) return false;
    std::lock_guard<std::recursive_mutex> guard(mLock);
    ReleaseSound(id);
    if (mDirectSound == nullptr) return true;

    mSourceFileNames[id] = fileName;
    if (LoadWavSound(id, fileName + ".wav")) return true;
    if (mUseFMod && LoadFModSound(id, fileName + ".mp3")) return true;
    if (LoadOggSound(id, fileName + ".ogg")) return true;
    return LoadAuSound(id, fileName + ".au");
}

bool DSoundManager::LoadWavSound(unsigned int, const std::string&) { return false; }
bool DSoundManager::LoadFModSound(unsigned int, const std::string&) { return false; }
bool DSoundManager::LoadOggSound(unsigned int, const std::string&) { return false; }
bool DSoundManager::LoadAuSound(unsigned int, const std::string&) { return false; }

}  // namespace Orvo
