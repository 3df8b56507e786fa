// SystemSound.cpp - PlaySoundA: a sound file, or the confirmation sound that stands in for
// the system's media sounds, played once through the audio device beside the game's own.
#include "platform/SystemSound.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Time.h"
#include "platform/music/MusicMixer.h"
#include "platform/music/PcmSound.h"
#include "platform/sdl/AudioOutput.h"

namespace win32 {
namespace {

constexpr double PI = 3.14159265358979323846;

// Two short rising notes with a quick fade each: the confirmation this system's media
// folder would hold, made here so no sound file has to be found or shipped.
std::shared_ptr<const PcmSound> MakeConfirmationSound() {
    struct Note {
        double hertz;
        double seconds;
    } notes[] = {{1046.5, 0.06}, {1568.0, 0.09}};
    auto sound = std::make_shared<PcmSound>();
    sound->channels = 1;
    sound->rate = 44100;
    for (const Note& note : notes) {
        const size_t frames = size_t(note.seconds * sound->rate);
        for (size_t frame = 0; frame < frames; ++frame) {
            const double t = double(frame) / sound->rate;
            const double attack = std::min(1.0, t / 0.004);
            const double envelope = attack * std::exp(-t * 30.0);
            const double value = std::sin(2.0 * PI * note.hertz * t) * envelope * 9000.0;
            sound->samples.push_back(int16_t(std::lround(value)));
        }
    }
    return sound;
}

// One sound at a time, as the system plays them for a program: a new one replaces the
// one still playing. The device stays held while a sound is set.
class SystemSoundPlayer {
public:
    bool Play(std::shared_ptr<const PcmSound> sound) {
        std::lock_guard<std::mutex> guard(mLock);
        if (!mOutput) {
            mOutput = AcquireAudioOutput();
            if (!mOutput) return false;
            AttachAudioSource(&mMixer);
        }
        mMixer.RemoveAll();
        const uint32_t voice = mMixer.AddSound(std::move(sound), 0);
        return mMixer.Play(voice, true);
    }

    void Stop() {
        std::lock_guard<std::mutex> guard(mLock);
        if (!mOutput) return;
        DetachAudioSource(&mMixer);
        mMixer.RemoveAll();
        mOutput.reset();
    }

private:
    std::mutex mLock;
    MusicMixer mMixer;
    std::shared_ptr<void> mOutput;
};

SystemSoundPlayer& Player() {
    // Never destroyed: the audio thread may still be mixing it while the process exits.
    static SystemSoundPlayer* player = new SystemSoundPlayer();
    return *player;
}

}  // namespace

bool IsSystemMediaPath(const std::string& path) {
    std::string folded = path;
    std::transform(folded.begin(), folded.end(), folded.begin(), [](unsigned char c) {
        return c == '/' ? '\\' : char(std::tolower(c));
    });
    const std::string folder = ":\\windows\\media\\";
    if (folded.size() <= 1 + folder.size() || !std::isalpha(static_cast<unsigned char>(folded[0]))) return false;
    if (folded.compare(1, folder.size(), folder) != 0) return false;
    return folded.find('\\', 1 + folder.size()) == std::string::npos;
}

BOOL PlaySoundA(LPCSTR sound, HMODULE, DWORD flags) {
    if (sound == nullptr) {
        Player().Stop();
        return TRUE;
    }
    static const std::shared_ptr<const PcmSound> confirmation = MakeConfirmationSound();
    std::shared_ptr<const PcmSound> pcm = IsSystemMediaPath(sound) ? confirmation : DecodeSoundFile(sound);
    if (pcm == nullptr || pcm->rate == 0 || !Player().Play(pcm)) return FALSE;
    if ((flags & SND_ASYNC) == 0) Sleep(DWORD(uint64_t(pcm->FrameCount()) * 1000 / pcm->rate));
    return TRUE;
}

}  // namespace win32
