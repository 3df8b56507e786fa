// J2kCodec.cpp - the "j2k-codec.dll" pseudo-module. The codec reads a whole JPEG-2000
// file (a JP2 file or a bare codestream) through the caller's read callbacks, reports its
// size, and decodes it over libopenjp2 into 32-bit pixels: bytes B, G, R, A per pixel.
#include "platform/openjpeg/J2kCodec.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/Library.h"

namespace win32 {
namespace {

// The version the codec reports: 2.0 in the library's own hexadecimal form.
constexpr int J2K_CODEC_VERSION = 0x200000;
// Bounds on what a file may make the codec hold: the file's bytes and the picture.
constexpr size_t MAX_STREAM_BYTES = size_t(256) << 20;
// That is 67,108,864 pixels. The width-by-height check in OpenBytes and the decode sample check
// both use this value.
constexpr uint64_t MAX_PICTURE_PIXELS = uint64_t(1) << 26;
// The decoder holds a 32-bit sample per pixel of each component: what one decode may hold
// is the samples of the bytes-per-pixel picture the other readers are allowed.
constexpr uint64_t MAX_DECODED_SAMPLES = MAX_PICTURE_PIXELS;
// Grey, grey and alpha, colour, colour and alpha: more components are not shown, and the
// decoder would still hold each one.
constexpr OPJ_UINT32 MAX_COMPONENTS = 4;
// Precisions from 1 to 16 bits are accepted. Sample8 maps any of them to 8 bits.
constexpr OPJ_UINT32 MAX_PRECISION = 16;
constexpr uint32_t IMAGE_MAGIC = 0x4A324B49;  // "J2KI"

// These values index kErrorTexts, so the two lists must stay in the same order.
enum J2kError {
    J2K_OK = 0,
    J2K_ERR_ARGUMENT = 1,
    J2K_ERR_READ = 2,
    J2K_ERR_FORMAT = 3,
    J2K_ERR_HEADER = 4,
    J2K_ERR_TOO_LARGE = 5,
    J2K_ERR_OPTIONS = 6,
    J2K_ERR_BUFFER = 7,
    J2K_ERR_DECODE = 8,
    J2K_ERR_LAYOUT = 9,
    J2K_ERR_RESOLUTION = 10,
};

const char* const kErrorTexts[] = {
    "No error",
    "Invalid argument",
    "Cannot read the file",
    "Not a JPEG-2000 file",
    "Corrupt JPEG-2000 header",
    "Image too large",
    "Invalid decoding options",
    "Buffer too small",
    "Corrupt JPEG-2000 data",
    "Unsupported component layout",
    "No such resolution level",
};

// Each thread keeps its own last error, so a failure on one thread does not change what
// J2K_getLastError reports on another.
thread_local int gLastError = J2K_OK;

int SetError(int error) {
    gLastError = error;
    return error;
}

// Lets the open paths record the error and return a null handle in one statement.
void* FailOpen(int error) {
    SetError(error);
    return nullptr;
}

// The caller's callbacks, in the order the caller lays them out.
struct J2kStreamCallbacks {
    // The read callback returns a byte count; 0 or a negative value ends the read.
    int (*mSeek)(void* file, int offset);
    int (*mRead)(void* buffer, int size, void* file);
    void (*mClose)(void* file);
};

// Holds the whole file's bytes together with what its header gave. Each decode reads the header
// again from mBytes, so the bytes must live as long as the handle.
struct J2kImage {
    uint32_t mMagic = IMAGE_MAGIC;
    std::vector<uint8_t> mBytes;
    OPJ_CODEC_FORMAT mFormat = OPJ_CODEC_J2K;
    int mX0 = 0, mY0 = 0, mX1 = 0, mY1 = 0;
    int mComponents = 0;
    int mResolutions = 1;
};

// Anything that is not null and does not carry the tag is treated as no handle, and the entry
// points report J2K_ERR_ARGUMENT.
J2kImage* ImageOf(void* handle) {
    auto* image = static_cast<J2kImage*>(handle);
    return image != nullptr && image->mMagic == IMAGE_MAGIC ? image : nullptr;
}

// --- libopenjp2 over a byte range

struct MemoryStream {
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

// Returning (OPJ_SIZE_T)-1 when nothing is left is libopenjp2's sign for end of stream. A short
// read at the tail returns only what remains.
OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T count, void* user) {
    auto* stream = static_cast<MemoryStream*>(user);
    const size_t left = stream->mSize - stream->mPos;
    if (left == 0) return OPJ_SIZE_T(-1);
    const size_t n = std::min<size_t>(count, left);
    std::memcpy(buffer, stream->mData + stream->mPos, n);
    stream->mPos += n;
    return n;
}

// Skips are clamped to the range. The return value is how far the position really moved, negative
// for a skip backward.
OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void* user) {
    auto* stream = static_cast<MemoryStream*>(user);
    if (count < 0) {
        const size_t back = std::min<size_t>(size_t(-count), stream->mPos);
        stream->mPos -= back;
        return -OPJ_OFF_T(back);
    }
    const size_t n = std::min<size_t>(size_t(count), stream->mSize - stream->mPos);
    stream->mPos += n;
    return OPJ_OFF_T(n);
}

// Only positions from 0 to the size are accepted. Landing exactly at the end is allowed.
OPJ_BOOL StreamSeek(OPJ_OFF_T offset, void* user) {
    auto* stream = static_cast<MemoryStream*>(user);
    if (offset < 0 || uint64_t(offset) > stream->mSize) return OPJ_FALSE;
    stream->mPos = size_t(offset);
    return OPJ_TRUE;
}

// Silences libopenjp2's messages. Failures reach the caller only as error codes.
void Quiet(const char*, void*) {}

struct CodecDeleter {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct PictureDeleter {
    void operator()(opj_image_t* picture) const { opj_image_destroy(picture); }
};
using CodecPtr = std::unique_ptr<opj_codec_t, CodecDeleter>;
using StreamPtr = std::unique_ptr<opj_stream_t, StreamDeleter>;
using PicturePtr = std::unique_ptr<opj_image_t, PictureDeleter>;

// A decoder that has read the header of the bytes; false leaves the outputs empty.
struct Decoder {
    // The stream keeps a pointer to mSource, so a Decoder must stay where it was built while it is
    // in use. Members are destroyed in reverse order: picture, stream, codec, then source.
    MemoryStream mSource;
    CodecPtr mCodec;
    StreamPtr mStream;
    PicturePtr mPicture;

    // Only points at the bytes, so the vector must outlive the Decoder and must not change size
    // while the Decoder exists.
    Decoder(const std::vector<uint8_t>& bytes) : mSource{bytes.data(), bytes.size()} {}

    // Builds a fresh codec and stream each time and reads only the header. The picture it leaves
    // has the component sizes but no samples until opj_decode runs.
    bool ReadHeader(OPJ_CODEC_FORMAT format) {
        mCodec.reset(opj_create_decompress(format));
        if (!mCodec) return false;
        opj_set_info_handler(mCodec.get(), Quiet, nullptr);
        opj_set_warning_handler(mCodec.get(), Quiet, nullptr);
        opj_set_error_handler(mCodec.get(), Quiet, nullptr);
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        if (!opj_setup_decoder(mCodec.get(), &parameters)) return false;
        mStream.reset(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
        if (!mStream) return false;
        opj_stream_set_user_data(mStream.get(), &mSource, nullptr);
        // Giving the stream its length lets the JP2 reader check box sizes against the real data.
        opj_stream_set_user_data_length(mStream.get(), mSource.mSize);
        opj_stream_set_read_function(mStream.get(), StreamRead);
        opj_stream_set_skip_function(mStream.get(), StreamSkip);
        opj_stream_set_seek_function(mStream.get(), StreamSeek);
        opj_image_t* picture = nullptr;
        if (!opj_read_header(mStream.get(), mCodec.get(), &picture)) {
            opj_image_destroy(picture);
            return false;
        }
        mPicture.reset(picture);
        return true;
    }
};

bool StartsWith(const std::vector<uint8_t>& bytes, const uint8_t* prefix, size_t length) {
    return bytes.size() >= length && std::memcmp(bytes.data(), prefix, length) == 0;
}

// The container by its first bytes: a JP2 signature box or a codestream's SOC and SIZ.
bool DetectFormat(const std::vector<uint8_t>& bytes, OPJ_CODEC_FORMAT* format) {
    // Fixed signatures from the JPEG-2000 standard: the JP2 file begins with a 12-byte signature
    // box, and a codestream begins with the SOC marker followed by SIZ.
    static const uint8_t jp2[] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
    static const uint8_t j2k[] = {0xFF, 0x4F, 0xFF, 0x51};
    if (StartsWith(bytes, jp2, sizeof(jp2))) {
        *format = OPJ_CODEC_JP2;
        return true;
    }
    if (StartsWith(bytes, j2k, sizeof(j2k))) {
        *format = OPJ_CODEC_J2K;
        return true;
    }
    return false;
}

// The size of the picture at a resolution level: each halving rounds its edges up.
int ReducedEdge(int edge, int level) { return int((int64_t(edge) + (int64_t(1) << level) - 1) >> level); }

// Takes ownership of the bytes. The image is freed on every failure path and handed out only on
// success. The header is read here to validate the file and record its size and levels, then this
// decoder is dropped.
void* OpenBytes(std::vector<uint8_t> bytes) {
    auto image = std::make_unique<J2kImage>();
    image->mBytes = std::move(bytes);
    if (!DetectFormat(image->mBytes, &image->mFormat)) return FailOpen(J2K_ERR_FORMAT);
    Decoder decoder(image->mBytes);
    if (!decoder.ReadHeader(image->mFormat)) return FailOpen(J2K_ERR_HEADER);
    const opj_image_t* picture = decoder.mPicture.get();
    // An image with no components or an empty area is treated as a corrupt header.
    if (picture->numcomps < 1 || picture->x1 <= picture->x0 || picture->y1 <= picture->y0) {
        return FailOpen(J2K_ERR_HEADER);
    }
    if (picture->numcomps > MAX_COMPONENTS) return FailOpen(J2K_ERR_LAYOUT);
    for (OPJ_UINT32 c = 0; c < picture->numcomps; ++c) {
        if (picture->comps[c].prec < 1 || picture->comps[c].prec > MAX_PRECISION) return FailOpen(J2K_ERR_LAYOUT);
    }
    const uint64_t pixels = uint64_t(picture->x1 - picture->x0) * uint64_t(picture->y1 - picture->y0);
    // Limiting x1 and y1 to 0x7FFFFFFF keeps the int conversions below, and the edge arithmetic in
    // ReducedEdge, within range.
    if (pixels > MAX_PICTURE_PIXELS || picture->x1 > 0x7FFFFFFF || picture->y1 > 0x7FFFFFFF) {
        return FailOpen(J2K_ERR_TOO_LARGE);
    }
    image->mX0 = int(picture->x0);
    image->mY0 = int(picture->y0);
    image->mX1 = int(picture->x1);
    image->mY1 = int(picture->y1);
    image->mComponents = int(picture->numcomps);
    if (opj_codestream_info_v2_t* info = opj_get_cstr_info(decoder.mCodec.get())) {
        if (info->m_default_tile_info.tccp_info != nullptr) {
            // The number of resolution levels comes from the first component's default tile-coding
            // parameters, and is never less than 1. Without that information it stays at 1, so
            // only level 0 can be asked for.
            image->mResolutions = int(std::max<OPJ_UINT32>(1, info->m_default_tile_info.tccp_info[0].numresolutions));
        }
        opj_destroy_cstr_info(&info);
    }
    SetError(J2K_OK);
    return image.release();
}

// The samples the decoder will hold for every component at a resolution level.
uint64_t DecodedSamples(const opj_image_t* picture, int level) {
    // Sums the components' reduced areas. For example, three 1000x1000 components at level 1 give
    // 3 * 500 * 500 = 750,000 samples.
    uint64_t samples = 0;
    for (OPJ_UINT32 c = 0; c < picture->numcomps; ++c) {
        samples += uint64_t(ReducedEdge(int(picture->comps[c].w), level)) *
                   uint64_t(ReducedEdge(int(picture->comps[c].h), level));
    }
    return samples;
}

// One component's sample at 8 bits: signed samples are moved up by half their range,
// then the precision is scaled to 0..255.
uint32_t Sample8(const opj_image_comp_t& component, size_t index) {
    // For example, 12-bit 4095 shifts right by 4 to 255. 4-bit 7 scales as 7 * 255 / 15 = 119.
    // Signed 8-bit -128 first moves up to 0. Out-of-range values are clamped to 0 through the top.
    const uint32_t precision = std::clamp<uint32_t>(component.prec, 1, 31);
    int64_t value = component.data[index];
    if (component.sgnd) value += int64_t(1) << (precision - 1);
    const int64_t top = (int64_t(1) << precision) - 1;
    value = std::clamp<int64_t>(value, 0, top);
    if (precision > 8) return uint32_t(value >> (precision - 8));
    return uint32_t(value * 255 / top);
}

// The options the caller passes: "bpp=N" and "rl=N", separated by commas.
bool ParseOptions(const char* options, int* bytesPerPixel, int* level) {
    *bytesPerPixel = 4;
    *level = 0;
    // With no options given, the defaults of 4 bytes per pixel and level 0 are used.
    if (options == nullptr) return true;
    std::string text(options);
    size_t pos = 0;
    // Empty items, as in "rl=1," or ",,", are skipped. The less-or-equal test lets the last item,
    // which has no comma after it, be read.
    while (pos <= text.size()) {
        const size_t comma = std::min(text.find(',', pos), text.size());
        const std::string item = text.substr(pos, comma - pos);
        pos = comma + 1;
        if (item.empty()) continue;
        int value = 0;
        char tail = 0;
        // A count of exactly 1 means nothing follows the number. "bpp=4x" fills the tail too,
        // returns 2 and is refused.
        if (std::sscanf(item.c_str(), "bpp=%d%c", &value, &tail) == 1) {
            *bytesPerPixel = value;
        } else if (std::sscanf(item.c_str(), "rl=%d%c", &value, &tail) == 1) {
            *level = value;
        } else {
            // Any unknown item makes the whole option string invalid.
            return false;
        }
    }
    // Only 4 bytes per pixel can be written, so any other bpp value is refused even though it was
    // parsed.
    return *bytesPerPixel == 4 && *level >= 0;
}

// Writes the decoded picture as B, G, R, A bytes: grey for one or two components, colour
// for three or more; a second or fourth component is the alpha.
bool WritePixels(const opj_image_t* picture, int width, int height, uint8_t* out, int pitch) {
    // Components past the fourth are neither checked nor read.
    const int count = int(picture->numcomps);
    for (int c = 0; c < count && c < 4; ++c) {
        const opj_image_comp_t& component = picture->comps[c];
        // Each component read must have exactly the size of the asked resolution, because a single
        // index is used across all of them.
        if (component.data == nullptr || int(component.w) != width || int(component.h) != height) return false;
    }
    const bool colour = count >= 3;
    // Two components are read as grey and alpha, four as colour and alpha. One or three components
    // get a full alpha of 255.
    const int alphaIndex = count == 2 ? 1 : (count >= 4 ? 3 : -1);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = out + size_t(y) * size_t(pitch);
        for (int x = 0; x < width; ++x) {
            const size_t index = size_t(y) * size_t(width) + size_t(x);
            const uint32_t red = Sample8(picture->comps[0], index);
            const uint32_t green = colour ? Sample8(picture->comps[1], index) : red;
            const uint32_t blue = colour ? Sample8(picture->comps[2], index) : red;
            const uint32_t alpha = alphaIndex >= 0 ? Sample8(picture->comps[alphaIndex], index) : 255;
            // The bytes are stored in B, G, R, A order, as the overview of this codec describes.
            row[x * 4 + 0] = uint8_t(blue);
            row[x * 4 + 1] = uint8_t(green);
            row[x * 4 + 2] = uint8_t(red);
            row[x * 4 + 3] = uint8_t(alpha);
        }
    }
    return true;
}

// --- The module's entry points

int J2K_getVersion() { return J2K_CODEC_VERSION; }

// Reads from the start (when a seek callback exists) to the end in 64 KiB chunks, then closes
// through the caller's callback. A read shorter than a chunk is taken as the end.
void* J2K_OpenCustom(void* file, void* callbackRecord) {
    auto* callbacks = static_cast<J2kStreamCallbacks*>(callbackRecord);
    if (callbacks == nullptr || callbacks->mRead == nullptr) return FailOpen(J2K_ERR_ARGUMENT);
    if (callbacks->mSeek != nullptr) callbacks->mSeek(file, 0);
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;) {
        const int got = callbacks->mRead(chunk, int(sizeof(chunk)), file);
        if (got <= 0) break;
        if (bytes.size() + size_t(got) > MAX_STREAM_BYTES) return FailOpen(J2K_ERR_TOO_LARGE);
        // Copies no more than the chunk holds, even if the callback reports more than it was asked
        // for.
        bytes.insert(bytes.end(), chunk, chunk + std::min<int>(got, int(sizeof(chunk))));
        if (got < int(sizeof(chunk))) break;
    }
    if (callbacks->mClose != nullptr) callbacks->mClose(file);
    return OpenBytes(std::move(bytes));
}

void* J2K_OpenFile(const char* fileName) {
    if (fileName == nullptr) return FailOpen(J2K_ERR_ARGUMENT);
    std::string path(fileName);
    // Backslashes become forward slashes before the file is opened with fopen.
    std::replace(path.begin(), path.end(), '\\', '/');
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return FailOpen(J2K_ERR_READ);
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
        if (bytes.size() + got > MAX_STREAM_BYTES) {
            std::fclose(file);
            return FailOpen(J2K_ERR_TOO_LARGE);
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    std::fclose(file);
    return OpenBytes(std::move(bytes));
}

// The tag is cleared before freeing, so the freed block no longer carries it.
int J2K_Close(void* handle) {
    J2kImage* image = ImageOf(handle);
    if (image == nullptr) return SetError(J2K_ERR_ARGUMENT);
    image->mMagic = 0;
    delete image;
    return SetError(J2K_OK);
}

int J2K_GetInfo(void* handle, int* width, int* height, int* components) {
    const J2kImage* image = ImageOf(handle);
    if (image == nullptr || width == nullptr || height == nullptr || components == nullptr) {
        return SetError(J2K_ERR_ARGUMENT);
    }
    *width = image->mX1 - image->mX0;
    *height = image->mY1 - image->mY0;
    *components = image->mComponents;
    return SetError(J2K_OK);
}

// Edges are rounded at each end of the picture's area and then subtracted. For example, x0 = 1 and
// x1 = 6 at level 1 give 3 - 1 = 2.
int J2K_GetResolutionDimensions(void* handle, int level, int* width, int* height) {
    const J2kImage* image = ImageOf(handle);
    if (image == nullptr || width == nullptr || height == nullptr) return SetError(J2K_ERR_ARGUMENT);
    // Valid levels run from 0 to one less than the count read at open.
    if (level < 0 || level >= image->mResolutions) return SetError(J2K_ERR_RESOLUTION);
    *width = ReducedEdge(image->mX1, level) - ReducedEdge(image->mX0, level);
    *height = ReducedEdge(image->mY1, level) - ReducedEdge(image->mY0, level);
    return SetError(J2K_OK);
}

// The caller provides the output buffer; it is never allocated here. The size is in bytes and must
// hold pitch * height, and the pitch must fit a full row of 4-byte pixels.
int J2K_Decode(void* handle, unsigned char** buffer, int* size, const char* options, int* pitch) {
    J2kImage* image = ImageOf(handle);
    if (image == nullptr || buffer == nullptr || *buffer == nullptr || size == nullptr || pitch == nullptr) {
        return SetError(J2K_ERR_ARGUMENT);
    }
    int bytesPerPixel = 0, level = 0;
    if (!ParseOptions(options, &bytesPerPixel, &level)) return SetError(J2K_ERR_OPTIONS);
    int width = 0, height = 0;
    // The dimensions call has already recorded its error, so that error is passed on unchanged.
    if (J2K_GetResolutionDimensions(handle, level, &width, &height) != J2K_OK) return gLastError;
    if (*pitch < width * bytesPerPixel || int64_t(*pitch) * height > int64_t(*size)) return SetError(J2K_ERR_BUFFER);

    Decoder decoder(image->mBytes);
    if (!decoder.ReadHeader(image->mFormat)) return SetError(J2K_ERR_HEADER);
    // Refused before the decoder allocates anything for the picture.
    if (DecodedSamples(decoder.mPicture.get(), level) > MAX_DECODED_SAMPLES) return SetError(J2K_ERR_TOO_LARGE);
    // The reduction is set before opj_decode, so that libopenjp2 decodes only up to this level.
    if (!opj_set_decoded_resolution_factor(decoder.mCodec.get(), OPJ_UINT32(level))) return SetError(J2K_ERR_RESOLUTION);
    if (!opj_decode(decoder.mCodec.get(), decoder.mStream.get(), decoder.mPicture.get()) ||
        !opj_end_decompress(decoder.mCodec.get(), decoder.mStream.get())) {
        return SetError(J2K_ERR_DECODE);
    }
    // Fails when the decoded components do not match the size worked out for this level.
    if (!WritePixels(decoder.mPicture.get(), width, height, *buffer, *pitch)) return SetError(J2K_ERR_LAYOUT);
    return SetError(J2K_OK);
}

int J2K_getLastError() { return gLastError; }

const char* J2K_getErrorStr(int error) {
    // Codes outside the table, negative ones included, get a fixed text.
    const int count = int(sizeof(kErrorTexts) / sizeof(kErrorTexts[0]));
    return error >= 0 && error < count ? kErrorTexts[error] : "Unknown error";
}

}  // namespace

// Stdcall-decorated names: the number after @ is the bytes of arguments. For example, J2K_Decode
// takes five 4-byte arguments, so its name ends in @20.
std::vector<ModuleExport> J2kCodecExports() {
    return {
        {"_J2K_getVersion@0", ToFarProc(&J2K_getVersion)},
        {"_J2K_OpenCustom@8", ToFarProc(&J2K_OpenCustom)},
        {"_J2K_OpenFile@4", ToFarProc(&J2K_OpenFile)},
        {"_J2K_Close@4", ToFarProc(&J2K_Close)},
        {"_J2K_GetInfo@16", ToFarProc(&J2K_GetInfo)},
        {"_J2K_GetResolutionDimensions@16", ToFarProc(&J2K_GetResolutionDimensions)},
        {"_J2K_Decode@20", ToFarProc(&J2K_Decode)},
        {"_J2K_getLastError@0", ToFarProc(&J2K_getLastError)},
        {"_J2K_getErrorStr@4", ToFarProc(&J2K_getErrorStr)},
    };
}

}  // namespace win32
