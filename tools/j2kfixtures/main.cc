// j2kfixtures - writes the small JPEG-2000 files the image-reader tests decode, with
// libopenjp2's encoder, lossless, from pixel recipes the tests recompute:
//   j2kfixtures <folder>
// rgb.j2k (5 x 3 colour codestream), rgba.jp2 (4 x 2 colour with alpha in a JP2 file),
// grey.jp2 (3 x 2 grey), grey12.j2k (2 x 2 grey of 12-bit samples).
#include <openjpeg.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// One fixture file: its name, whether it is a bare codestream (J2K) or wrapped in a JP2 file, its
// size in pixels, its channel count, its bits per sample, and the formula that gives each sample.
struct Recipe {
    const char* name;
    OPJ_CODEC_FORMAT format;
    int width;
    int height;
    int components;
    int precision;
    // The sample of component c at (x, y).
    std::function<int(int c, int x, int y)> sample;
};

// Drops openjpeg's info and warning messages, so a normal run prints nothing and a failure prints
// only the tool's own line.
void Quiet(const char*, void*) {}

// Builds an openjpeg image from the recipe, encodes it into folder/name and returns false if any
// step fails; the stream, codec and image are destroyed on every path once the image exists.
bool Write(const std::string& folder, const Recipe& recipe) {
    std::vector<opj_image_cmptparm_t> parameters(size_t(recipe.components));
    for (opj_image_cmptparm_t& p : parameters) {
        p = {};
        p.dx = 1;
        p.dy = 1;
        p.w = OPJ_UINT32(recipe.width);
        p.h = OPJ_UINT32(recipe.height);
        p.prec = OPJ_UINT32(recipe.precision);
        p.sgnd = 0;
    }
    // Three or four channels are sRGB, where a fourth channel is alpha; one or two channels are
    // grey.
    const OPJ_COLOR_SPACE space = recipe.components >= 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY;
    opj_image_t* image = opj_image_create(OPJ_UINT32(recipe.components), parameters.data(), space);
    if (image == nullptr) return false;
    // The far corner of the image area is set to the recipe's size so that it matches the
    // component sizes given above.
    image->x1 = OPJ_UINT32(recipe.width);
    image->y1 = OPJ_UINT32(recipe.height);
    for (int c = 0; c < recipe.components; ++c) {
        for (int y = 0; y < recipe.height; ++y) {
            // Samples are stored row by row at y x width + x; for example, red at (4, 2) in
            // rgb.j2k is 4 x 50 = 200.
            for (int x = 0; x < recipe.width; ++x) image->comps[c].data[y * recipe.width + x] = recipe.sample(c, x, y);
        }
    }
    // With two or four channels the last one is alpha, as in rgba.jp2.
    if (recipe.components == 2 || recipe.components == 4) image->comps[recipe.components - 1].alpha = 1;

    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);  // reversible wavelet: lossless
    // Two resolution levels, which is one wavelet split, kept low because the fixtures are only a
    // few pixels across.
    settings.numresolution = 2;
    opj_codec_t* codec = opj_create_compress(recipe.format);
    opj_set_info_handler(codec, Quiet, nullptr);
    opj_set_warning_handler(codec, Quiet, nullptr);
    bool ok = opj_setup_encoder(codec, &settings, image);
    const std::string path = folder + "/" + recipe.name;
    // The stream is opened only if encoder setup worked; OPJ_FALSE opens it for writing.
    opj_stream_t* stream = ok ? opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE) : nullptr;
    // The && chain stops at the first failing step.
    ok = stream != nullptr && opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
         opj_end_compress(codec, stream);
    if (stream != nullptr) opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: j2kfixtures <folder>\n");
        return 2;
    }
    // Each lambda is the pixel formula the tests recompute; for example, grey.jp2 at (2, 1) is 2 x
    // 100 + 20 = 220.
    const Recipe recipes[] = {
        {"rgb.j2k", OPJ_CODEC_J2K, 5, 3, 3, 8,
         [](int c, int x, int y) { return c == 0 ? x * 50 : c == 1 ? y * 100 : (x + y) * 20; }},
        {"rgba.jp2", OPJ_CODEC_JP2, 4, 2, 4, 8,
         [](int c, int x, int y) { return c == 0 ? x * 60 : c == 1 ? 255 - x * 60 : c == 2 ? y * 200 : (x + y) * 40 + 10; }},
        {"grey.jp2", OPJ_CODEC_JP2, 3, 2, 1, 8, [](int, int x, int y) { return x * 100 + y * 20; }},
        {"grey12.j2k", OPJ_CODEC_J2K, 2, 2, 1, 12,
         [](int, int x, int y) {
             // Listed row by row, including 0 and 4095, the lowest and highest 12-bit values.
             static const int samples[] = {0, 4095, 2048, 17};
             return samples[y * 2 + x];
         }},
    };
    // The first failure ends the run, so later fixtures are not written.
    for (const Recipe& recipe : recipes) {
        if (!Write(argv[1], recipe)) {
            std::fprintf(stderr, "j2kfixtures: cannot write %s\n", recipe.name);
            return 1;
        }
    }
    return 0;
}
