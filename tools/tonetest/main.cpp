// tonetest - plays a one-second 440 Hz tone through the DirectSound stand-in on the real
// audio device, to hear that sound output works. Without a real device it says so and
// exits with a failure code.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/DirectSound.h"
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

}  // namespace

int main() {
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
    const int result = PlayTone(device);
    device->Release();
    if (result == 0) std::printf("tonetest: played %.0f Hz for %.1f s through the \"%s\" driver\n", TONE_HZ, TONE_SECONDS, driver);
    return result;
}
