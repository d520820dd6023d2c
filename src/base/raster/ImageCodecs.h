// Readers of image files: BMP (our own reader), PNG (libpng), JPEG (libjpeg-turbo) and GIF
// (giflib, the first frame).
//
// Every reader hands the picture to an ImageRowSink: first its size, as the file's header
// gives it, before anything is decoded or allocated; then each row once, the top row first,
// as 32-bit pixels (bytes blue, green, red, extra). Opaque pixels get the extra byte 255; a
// PNG's alpha channel and a 32-bit BMP's fourth byte are kept (a 32-bit BMP whose fourth bytes
// are all 0 is taken as opaque); a GIF's transparent pixels become 0. Malformed, truncated or
// hostile files (sizes of 0, palettes shorter than their indices, bad compressed data) return
// -1 with `error` saying why.
//
// Besides the rows it hands over, a reader holds what the file's layout makes it keep: one
// row of a plain picture, every row of an interlaced PNG or GIF (their rows come in passes),
// the coefficients of every block of a progressive or multi-scan JPEG. That is worked out
// from the header too and bounded by the sink's MaxHeldBytes: a picture that needs more is
// refused before Begin, with the reason.
//
// The VideoBuffer readers make a new upright 32-bit image (file row 0 becomes row 0, the top)
// in `out`, which ends empty on failure; a picture beyond kVideoBufferMaxBytes or the caller's
// ImageLimits is refused from its header.
#pragma once

#include <cstdint>
#include <string>

namespace kv {

class VideoBuffer;

// What a reader may hold while it decodes one picture, unless a sink says otherwise.
constexpr int64_t kImageMaxHeldBytes = int64_t(256) << 20;

// Receives a picture as a reader decodes it.
class ImageRowSink {
public:
    virtual ~ImageRowSink() = default;
    // The picture's size, from the file's header. False refuses the picture before anything
    // is decoded, with `error` saying why.
    virtual bool Begin(int width, int height, std::string& error) = 0;
    // Where top-based row `row` is to be decoded (width x 4 bytes, kept until RowDone), or
    // null when the sink has no use for the row: the reader then checks it without
    // converting it. Rows are asked for once each, from the top down.
    virtual uint8_t* RowBuffer(int row) = 0;
    // Row `row` stands complete in the buffer RowBuffer gave (not called for a null one).
    virtual void RowDone(int row) { (void)row; }
    // True when the buffers RowBuffer gives hold zeros until written (a fresh image), so a
    // reader need not clear what it leaves transparent.
    virtual bool RowsStartCleared() const { return false; }
    // After the last row of a 32-bit BMP whose fourth bytes were all 0: every extra byte
    // delivered is to be read as 255 (opaque).
    virtual void ExtraBytesOpaque() {}
    // The most the reader may hold besides the rows it hands over (see above).
    virtual int64_t MaxHeldBytes() const { return kImageMaxHeldBytes; }
    // Asked after each RowBuffer: true stops the reading there (the user's Esc), which then
    // fails with kImageReadStopped.
    virtual bool Stopped() const { return false; }
};

// The reason of a reading that its sink stopped.
constexpr const char* kImageReadStopped = "stopped by the user";

// The largest picture a command takes, and the most its reader may hold while decoding it;
// checked against the header before decoding.
struct ImageLimits {
    int maxSide = INT32_MAX;
    int64_t maxPixels = INT64_MAX;
    int64_t maxHeldBytes = kImageMaxHeldBytes;
};

// The message of an image file that a command cannot read or use, with the reader's
// reason (which never names the file) when there is one.
std::string ImageReadMessage(const std::string& path, const std::string& reason = {});

// Picks the reader from the file's first bytes, whatever its name.
int ReadImageRows(const std::string& path, ImageRowSink& sink, std::string& error);

int ReadImageFile(const std::string& path, VideoBuffer& out, std::string& error);
// The same with a command's limits: a larger picture is refused from its header.
int ReadImageFile(const std::string& path, VideoBuffer& out, std::string& error, const ImageLimits& limits);

int ReadBmpFile(const std::string& path, VideoBuffer& out, std::string& error);
int ReadPngFile(const std::string& path, VideoBuffer& out, std::string& error);
int ReadJpegFile(const std::string& path, VideoBuffer& out, std::string& error);
int ReadGifFile(const std::string& path, VideoBuffer& out, std::string& error);

} // namespace kv
