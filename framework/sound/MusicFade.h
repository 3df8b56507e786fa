// MusicFade.h - one update of a song's volume fade, for the music players that keep their
// songs' volumes themselves and hand them to their library.
#pragma once

namespace Orvo {

// Moves the song's volume by its fade step; the fade ends at the song's volume cap or at
// silence. True when it reached silence on a song that is to stop there.
template <typename SongInfo>
bool StepVolumeFade(SongInfo& info) {
    info.mVolume += info.mVolumeAdd;
    if (info.mVolume > info.mVolumeCap) {
        info.mVolume = info.mVolumeCap;
        info.mVolumeAdd = 0.0;
        return false;
    }
    if (!(info.mVolume < 0.0)) return false;
    info.mVolume = 0.0;
    info.mVolumeAdd = 0.0;
    return info.mStopOnFade;
}

}  // namespace Orvo
