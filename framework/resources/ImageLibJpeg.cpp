// ImageLibJpeg.cpp - the JPEG reader on libjpeg, with a data source of its own over
// the pak-aware file functions. Library errors long-jump back into ReadJpegImage:
// nothing between the jump buffer and the library has a destructor.
#include "framework/resources/ImageLibJpeg.h"

#include <jerror.h>

#include <algorithm>
#include <bit>

#include "framework/resources/ImageLib.h"
#include "framework/resources/PakInterface.h"

namespace Orvo::ImageLib {

constexpr int JPEG_SOURCE_BUFFER_SIZE = 65536;

struct JpegPakSourceMgr {
    jpeg_source_mgr mPub;
    PakFileHandle* mFile;
    JOCTET* mBuffer;
    bool mStartOfFile;
};

void JpegErrorExit(j_common_ptr cinfo) {
    JpegErrorMgr* err = reinterpret_cast<JpegErrorMgr*>(cinfo->err);
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(err->mJumpBuffer, 1);
}

void JpegPakInitSource(j_decompress_ptr cinfo) {
    reinterpret_cast<JpegPakSourceMgr*>(cinfo->src)->mStartOfFile = true;
}

boolean JpegPakFillInput(j_decompress_ptr cinfo) {
    JpegPakSourceMgr* src = reinterpret_cast<JpegPakSourceMgr*>(cinfo->src);
    int count = PakFRead(src->mBuffer, 1, JPEG_SOURCE_BUFFER_SIZE, src->mFile);
    if (count <= 0) {
        if (src->mStartOfFile) {
            cinfo->err->msg_code = JERR_INPUT_EMPTY;
            (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
        }
        cinfo->err->msg_code = JWRN_JPEG_EOF;
        (*cinfo->err->emit_message)(reinterpret_cast<j_common_ptr>(cinfo), -1);
        // An end-of-image marker in place of the missing data.
        src->mBuffer[0] = JOCTET(0xFF);
        src->mBuffer[1] = JOCTET(JPEG_EOI);
        count = 2;
    }
    src->mPub.next_input_byte = src->mBuffer;
    src->mPub.bytes_in_buffer = size_t(count);
    src->mStartOfFile = false;
    return TRUE;
}

void JpegPakSkipInput(j_decompress_ptr cinfo, long count) {
    if (count < 1) return;
    jpeg_source_mgr* src = cinfo->src;
    while (count > long(src->bytes_in_buffer)) {
        count -= long(src->bytes_in_buffer);
        JpegPakFillInput(cinfo);
    }
    src->next_input_byte += size_t(count);
    src->bytes_in_buffer -= size_t(count);
}

void JpegPakTermSource(j_decompress_ptr) {}

void JpegPakSource(j_decompress_ptr cinfo, PakFileHandle* file) {
    if (cinfo->src == nullptr) {
        auto* src = static_cast<JpegPakSourceMgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegPakSourceMgr)));
        src->mBuffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, JPEG_SOURCE_BUFFER_SIZE));
        cinfo->src = &src->mPub;
    }
    JpegPakSourceMgr* src = reinterpret_cast<JpegPakSourceMgr*>(cinfo->src);
    src->mPub.init_source = JpegPakInitSource;
    src->mPub.fill_input_buffer = JpegPakFillInput;
    src->mPub.skip_input_data = JpegPakSkipInput;
    src->mPub.resync_to_restart = jpeg_resync_to_restart;
    src->mPub.term_source = JpegPakTermSource;
    src->mFile = file;
    src->mPub.bytes_in_buffer = 0;
    src->mPub.next_input_byte = nullptr;
}

namespace {

// Messages of our own, after the library's.
constexpr int JMSG_TOO_MANY_SCANS = 1000;
constexpr int JMSG_OVER_BUDGET = 1001;
const char* const JPEG_READER_MESSAGES[] = {
    "JPEG file has more than %d scans",
    "JPEG image of %d x %d pixels is over the memory budget",
    nullptr,
};

// Called by the library while it takes in input; ends a decode past MAX_JPEG_SCANS.
void JpegStopAfterTooManyScans(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > MAX_JPEG_SCANS) {
        ERREXIT1(cinfo, JMSG_TOO_MANY_SCANS, MAX_JPEG_SCANS);
    }
}

// Fits the decoder's own memory (a progressive file's whole-image coefficients among it)
// into what the budget leaves beside the pixel array; refuses an image whose pixels alone
// fill the budget.
void LimitDecoderMemory(j_decompress_ptr cinfo) {
    const uint64_t budget = uint64_t(PixelBudget()) * sizeof(uint32_t);
    const uint64_t pixels = uint64_t(cinfo->image_width) * cinfo->image_height * sizeof(uint32_t);
    if (pixels >= budget) ERREXIT2(cinfo, JMSG_OVER_BUDGET, cinfo->image_width, cinfo->image_height);
    cinfo->mem->max_memory_to_use = long(budget - pixels);
}

// Our pixels are 0xAARRGGBB words, whose bytes run B, G, R, A in memory: the decoder
// writes that layout itself, opaque alpha included, for grey and colour files alike, so
// the rows need no conversion of ours.
static_assert(std::endian::native == std::endian::little, "pixels are written as little-endian words");
constexpr J_COLOR_SPACE ARGB_WORD_SPACE = JCS_EXT_BGRA;
constexpr int ARGB_WORD_COMPONENTS = 4;

// Rows handed to the decoder per call; it fills as many as one pass of its pipeline gives.
constexpr int JPEG_ROWS_PER_CALL = 16;

// Decodes straight into the pixel array. A source that never suspends always gets rows;
// should none come, the loop stops and the decoder's finish reports the rows missing.
void ReadJpegRows(j_decompress_ptr cinfo, uint32_t* bits) {
    const size_t width = cinfo->output_width;
    JSAMPROW rows[JPEG_ROWS_PER_CALL];
    while (cinfo->output_scanline < cinfo->output_height) {
        const JDIMENSION first = cinfo->output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(JPEG_ROWS_PER_CALL, cinfo->output_height - first);
        for (JDIMENSION i = 0; i < count; ++i) rows[i] = reinterpret_cast<JSAMPROW>(bits + (first + i) * width);
        if (jpeg_read_scanlines(cinfo, rows, count) == 0) return;
    }
}

}  // namespace

Image* ReadJpegImage(const std::string& fileName) {
    PakFileHandle* file = PakFOpen(fileName.c_str(), "rb");
    if (file == nullptr) return nullptr;

    jpeg_decompress_struct cinfo;
    JpegErrorMgr err;
    cinfo.err = jpeg_std_error(&err.mPub);
    err.mPub.error_exit = JpegErrorExit;
    uint32_t* volatile bits = nullptr;
    if (setjmp(err.mJumpBuffer)) {
        jpeg_destroy_decompress(&cinfo);
        delete[] bits;
        PakFClose(file);
        return nullptr;
    }

    jpeg_create_decompress(&cinfo);
    err.mPub.addon_message_table = JPEG_READER_MESSAGES;
    err.mPub.first_addon_message = JMSG_TOO_MANY_SCANS;
    err.mPub.last_addon_message = JMSG_OVER_BUDGET;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = JpegStopAfterTooManyScans;
    cinfo.progress = &progress;
    JpegPakSource(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    // Only grey and colour files decode to our layout; a size the budget can't hold is
    // refused before the library allocates for it.
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        ERREXIT(&cinfo, JERR_CONVERSION_NOTIMPL);
    }
    LimitDecoderMemory(&cinfo);
    cinfo.out_color_space = ARGB_WORD_SPACE;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != ARGB_WORD_COMPONENTS) ERREXIT(&cinfo, JERR_CONVERSION_NOTIMPL);

    const int width = int(cinfo.output_width);
    const int height = int(cinfo.output_height);
    bits = AllocImageBitsForOverwrite(width, height);
    if (bits == nullptr) ERREXIT1(&cinfo, JERR_OUT_OF_MEMORY, 0);
    ReadJpegRows(&cinfo, bits);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    PakFClose(file);
    return new Image(width, height, bits);
}

}  // namespace Orvo::ImageLib
