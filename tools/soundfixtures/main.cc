// soundfixtures - writes the compressed sound fixtures of the tests from a generated tone:
// an Ogg Vorbis file (libvorbisenc) and an MP3 file (LAME), both 22050 Hz mono, half a
// second of 440 Hz, and a stereo Ogg Vorbis file whose right channel is the left one
// inverted at half its level, in pages of 8 audio packets. It is built apart from the framework because libvorbisenc's
// encoder and the framework's fixed-point Vorbis decoder export the same symbol names.
//   soundfixtures <folder>   writes tone.ogg, tone.mp3 and tone-stereo.ogg into the folder
#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int RATE = 22050;
constexpr int FRAMES = RATE / 2;

std::vector<short> Tone() {
    std::vector<short> samples(FRAMES);
    for (int i = 0; i < FRAMES; ++i) samples[i] = short(std::lround(12000.0 * std::sin(2.0 * M_PI * 440.0 * i / RATE)));
    return samples;
}

bool WriteAll(FILE* out, const void* data, size_t size) { return std::fwrite(data, 1, size, out) == size; }

bool WritePages(FILE* out, ogg_stream_state& stream, bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
        if (!WriteAll(out, page.header, size_t(page.header_len)) || !WriteAll(out, page.body, size_t(page.body_len))) {
            return false;
        }
    }
    return true;
}

// One vector of samples a channel, all of the same length. With packetsPerPage above 0 a
// page is closed after that many audio packets, so the stream has several audio pages.
bool WriteOgg(const std::string& path, const std::vector<std::vector<short>>& channels, int packetsPerPage = 0) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, long(channels.size()), RATE, 0.3f) != 0) return false;
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);  // a fixed serial number keeps the file the same on every run

    ogg_packet header, commentPacket, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebooks);
    bool ok = WritePages(out, stream, true);

    int packets = 0;
    float** buffer = vorbis_analysis_buffer(&dsp, FRAMES);
    for (size_t c = 0; c < channels.size(); ++c) {
        for (int i = 0; i < FRAMES; ++i) buffer[c][i] = float(channels[c][size_t(i)]) / 32768.0f;
    }
    vorbis_analysis_wrote(&dsp, FRAMES);
    vorbis_analysis_wrote(&dsp, 0);
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
            ogg_stream_packetin(&stream, &packet);
            ++packets;
            ok = ok && WritePages(out, stream, packetsPerPage > 0 && packets % packetsPerPage == 0);
        }
    }
    ok = ok && WritePages(out, stream, true);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return std::fclose(out) == 0 && ok;
}

bool WriteMp3(const std::string& path, std::vector<short> samples) {
    lame_t lame = lame_init();
    if (lame == nullptr) return false;
    lame_set_num_channels(lame, 1);
    lame_set_in_samplerate(lame, RATE);
    lame_set_out_samplerate(lame, RATE);
    lame_set_mode(lame, MONO);
    lame_set_brate(lame, 32);
    lame_set_bWriteVbrTag(lame, 0);
    if (lame_init_params(lame) < 0) return false;
    std::vector<unsigned char> encoded(samples.size() * 5 / 4 + 7200 + 7200);
    int used = lame_encode_buffer(lame, samples.data(), samples.data(), int(samples.size()), encoded.data(),
                                  int(encoded.size()));
    if (used < 0) return false;
    const int tail = lame_encode_flush(lame, encoded.data() + used, int(encoded.size()) - used);
    lame_close(lame);
    if (tail < 0) return false;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    const bool ok = WriteAll(out, encoded.data(), size_t(used + tail));
    return std::fclose(out) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundfixtures <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::vector<short> tone = Tone();
    std::vector<short> inverted(tone.size());
    for (size_t i = 0; i < tone.size(); ++i) inverted[i] = short(-tone[i] / 2);
    if (!WriteOgg(folder + "/tone.ogg", {tone}) || !WriteMp3(folder + "/tone.mp3", tone) ||
        !WriteOgg(folder + "/tone-stereo.ogg", {tone, inverted}, 8)) {
        std::fprintf(stderr, "soundfixtures: could not write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
