// ModuleBytes.h - a small four-channel tracker module (the "M.K." layout) written byte by
// byte for the music tests: one looping square-wave sample and two orders of two rows,
// each starting a note and breaking to the next order, so the song lasts about 0.5 s.
#pragma once

#include <cstdint>
#include <string>

namespace SoundBytes {

inline std::string ModuleFile() {
    std::string out(20, '\0');
    out.replace(0, 4, "test");
    auto u16be = [](uint32_t v) { return std::string{char((v >> 8) & 0xFF), char(v & 0xFF)}; };
    constexpr int SAMPLE_BYTES = 64;
    for (int sample = 1; sample <= 31; ++sample) {
        std::string header(22, '\0');
        if (sample == 1) {
            header += u16be(SAMPLE_BYTES / 2) + std::string{0, 64} + u16be(0) + u16be(SAMPLE_BYTES / 2);
        } else {
            header += u16be(0) + std::string{0, 0} + u16be(0) + u16be(1);
        }
        out += header;
    }
    out += char(2);    // two orders
    out += char(127);  // restart byte
    std::string orders(128, '\0');
    orders[1] = 1;
    out += orders + "M.K.";
    constexpr uint32_t PERIOD = 428;  // a C in the middle octave
    for (int pattern = 0; pattern < 2; ++pattern) {
        for (int row = 0; row < 64; ++row) {
            for (int channel = 0; channel < 4; ++channel) {
                char cell[4] = {0, 0, 0, 0};
                if (row == 0 && channel == 0) {
                    cell[0] = char(PERIOD >> 8);  // sample 1: high nibble 0
                    cell[1] = char(PERIOD & 0xFF);
                    cell[2] = char(1 << 4);
                }
                if (row == 1 && channel == 1) cell[2] = 0x0D;  // break to the next order
                out.append(cell, 4);
            }
        }
    }
    for (int i = 0; i < SAMPLE_BYTES; ++i) out += char(i < SAMPLE_BYTES / 2 ? 100 : -100);
    return out;
}

}  // namespace SoundBytes
