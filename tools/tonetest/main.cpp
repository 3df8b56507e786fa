// tonetest - plays a one-second 440 Hz tone through the DirectSound stand-in on the real
// audio device, to hear that sound output works; given a tracker module and an Ogg file
// (`tonetest song.mod tone.ogg`), it then plays a few seconds of each through the BASS
// and the FMOD music player. Without a real device it says so and exits with a failure code.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <memory>
#include <string>

#include "framework/sound/BassMusicInterface.h"
#include "framework/sound/DSoundManager.h"
#include "framework/sound/FModMusicInterface.h"
#include "platform/DirectSound.h"
#include "platform/Library.h"
#include "platform/Time.h"

namespace {

constexpr win32::DWORD SAMPLE_RATE = 44100;
constexpr double TONE_HZ = 440.0;
constexpr double TONE_SECONDS = 1.0;
constexpr double AMPLITUDE = 0.3 * 32767.0;
constexpr win32::DWORD WAIT_LIMIT_MS = 5000;

// A sine with 10 ms fades at both ends, so the tone starts and stops without a click.
std::vector<int16_t> MakeTone() {
    const size_t count = size_t(SAMPLE_RATE * TONE_SECONDS);
    const double fadeFrames = SAMPLE_RATE * 0.01;
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i) {
        const double fade = std::fmin(1.0, std::fmin(double(i), double(count - 1 - i)) / fadeFrames);
        samples[i] = int16_t(std::lround(AMPLITUDE * fade * std::sin(2.0 * M_PI * TONE_HZ * double(i) / SAMPLE_RATE)));
    }
    return samples;
}

bool IsRealDriver(const char* name) {
    return name != nullptr && std::strcmp(name, "dummy") != 0 && std::strcmp(name, "disk") != 0;
}

int Fail(const char* text) {
    std::fprintf(stderr, "tonetest: %s\n", text);
    return 1;
}

bool FillBuffer(win32::LPDIRECTSOUNDBUFFER buffer, const std::vector<int16_t>& samples) {
    void* data = nullptr;
    win32::DWORD bytes = 0;
    const win32::DWORD size = win32::DWORD(samples.size() * sizeof(int16_t));
    if (buffer->Lock(0, size, &data, &bytes, nullptr, nullptr, 0) != win32::DS_OK) return false;
    std::memcpy(data, samples.data(), bytes);
    return buffer->Unlock(data, bytes, nullptr, 0) == win32::DS_OK && bytes == size;
}

int PlayTone(win32::LPDIRECTSOUND device) {
    const std::vector<int16_t> samples = MakeTone();
    win32::WAVEFORMATEX format = win32::MakePcmFormat(1, SAMPLE_RATE, 16);
    win32::DSBUFFERDESC desc{};
    desc.dwSize = win32::DSBUFFERDESC_SIZE_WITHOUT_3D;
    desc.dwFlags = win32::DSBCAPS_STATIC | win32::DSBCAPS_CTRLVOLUME;
    desc.dwBufferBytes = win32::DWORD(samples.size() * sizeof(int16_t));
    desc.lpwfxFormat = &format;

    win32::LPDIRECTSOUNDBUFFER buffer = nullptr;
    if (device->CreateSoundBuffer(&desc, &buffer, nullptr) != win32::DS_OK) return Fail("could not create the buffer");
    int result = 0;
    if (!FillBuffer(buffer, samples) || buffer->Play(0, 0, 0) != win32::DS_OK) {
        result = Fail("could not play the tone");
    } else {
        const win32::DWORD start = win32::GetTickCount();
        win32::DWORD status = win32::DSBSTATUS_PLAYING;
        while ((status & win32::DSBSTATUS_PLAYING) && win32::GetTickCount() - start < WAIT_LIMIT_MS) {
            win32::Sleep(20);
            if (buffer->GetStatus(&status) != win32::DS_OK) status = 0;
        }
        if (status & win32::DSBSTATUS_PLAYING) result = Fail("the tone did not finish: the device is not playing");
    }
    buffer->Release();
    return result;
}

constexpr win32::DWORD SONG_SECONDS = 4;

// Lets a song play until it ends or for a few seconds; whether it was heard playing.
bool PlayFor(Orvo::MusicInterface& player, int songId) {
    player.PlayMusic(songId, 0, true);
    const bool started = player.IsPlaying(songId);
    const win32::DWORD start = win32::GetTickCount();
    while (player.IsPlaying(songId) && win32::GetTickCount() - start < SONG_SECONDS * 1000) {
        player.Update();
        win32::Sleep(20);
    }
    player.StopMusic(songId);
    return started;
}

int Report(const char* playerName, const char* what, const std::string& file, bool played) {
    std::printf("tonetest: %s player %s %s %s\n", playerName, played ? "played" : "could not play", what, file.c_str());
    return played ? 0 : 1;
}

std::string WithoutExtension(const std::string& file) {
    const size_t dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

// Both players, each with the module and then the Ogg file.
int PlaySongs(const std::string& module, const std::string& ogg) {
    Orvo::gDSoundModule = win32::LoadLibraryA("dsound.dll");
    const win32::HWND window = win32::HandleFromIndex<win32::HWND>(1);
    int failures = 0;
    {
        Orvo::BassMusicInterface bass(window);
        bass.SetVolume(1.0);
        failures += Report("BASS", "module", module, bass.LoadMusic(1, module) && PlayFor(bass, 1));
        failures += Report("BASS", "stream", ogg, bass.LoadMusic(2, ogg) && PlayFor(bass, 2));
    }
    {
        // The sound manager starts FMOD; the player only uses it.
        Orvo::DSoundManager sound(window, true);
        Orvo::FModMusicInterface fmod(window);
        fmod.SetVolume(1.0);
        failures += Report("FMOD", "module", module, fmod.LoadMusic(1, module) && PlayFor(fmod, 1));
        failures += Report("FMOD", "sample", ogg, fmod.LoadSampleMusic(2, WithoutExtension(ogg), false) && PlayFor(fmod, 2));
    }
    win32::FreeLibrary(Orvo::gDSoundModule);
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 1 && argc != 3) {
        std::fprintf(stderr, "usage: tonetest [module-file ogg-file]\n");
        return 2;
    }
    win32::LPDIRECTSOUND device = nullptr;
    if (win32::DirectSoundCreate(nullptr, &device, nullptr) != win32::DS_OK) {
        std::fprintf(stderr, "tonetest: no audio device could be opened (%s)\n", SDL_GetError());
        return 1;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!IsRealDriver(driver)) {
        device->Release();
        std::fprintf(stderr, "tonetest: no real audio device (the \"%s\" driver plays nowhere)\n", driver ? driver : "?");
        return 1;
    }
    int result = PlayTone(device);
    device->Release();
    if (result == 0) std::printf("tonetest: played %.0f Hz for %.1f s through the \"%s\" driver\n", TONE_HZ, TONE_SECONDS, driver);
    if (argc == 3 && PlaySongs(argv[1], argv[2]) != 0) result = 1;
    return result;
}
