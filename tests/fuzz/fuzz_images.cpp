// Image files (BMP, PNG, JPEG, GIF, told apart by their first bytes) through the one loader.
// A file loads into a non-empty upright 32-bit image or fails with a reason and an empty
// buffer; a buffer that held an image before a failed load is empty after it; a loaded image
// saved as BMP and loaded again gives the same pixels; the selection, which reads images
// through the same readers row by row, agrees within its side limit and keeps its own size
// either way. Load Selection's reading, shown through the progress hooks from
// CSelection::kShownReadPixels pixels on, begins and ends its progress once with the picture's
// rows as steps, and stops on an Esc given at its first or second poll (chosen by the input's
// length) with the mask's grey levels untouched; below that size it shows nothing.
#include "FuzzSupport.h"

#include "base/Progress.h"
#include "base/layers/CSelection.h"
#include "base/raster/ImageCodecs.h"
#include "base/raster/VideoBuffer.h"

#include "ImageSeeds.h"

#include <cstring>
#include <memory>
#include <vector>

using namespace kv;

namespace {

// Pixels loaded back from our own BMP of `image`: the same, except that an image whose extra
// bytes are all 0 comes back opaque (a 32-bit BMP without any alpha is taken as opaque).
void CheckBmpRoundTrip(const VideoBuffer& image)
{
    const std::string path = fuzz::ScratchPath("again.bmp");
    FUZZ_CHECK(image.SaveBMP(path) == 0);
    VideoBuffer again;
    std::string error;
    FUZZ_CHECK(ReadImageFile(path, again, error) == 0);
    FUZZ_CHECK(again.GetWidth() == image.GetWidth() && again.GetHeight() == image.GetHeight());
    bool anyAlpha = false;
    for (int y = 0; y < image.GetHeight() && !anyAlpha; ++y)
        for (int x = 0; x < image.GetWidth() && !anyAlpha; ++x)
            anyAlpha = (image.GetPixel(x, y) >> 24) != 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            const uint32_t expected = anyAlpha ? image.GetPixel(x, y) : (image.GetPixel(x, y) | 0xFF000000u);
            FUZZ_CHECK(again.GetPixel(x, y) == expected);
        }
    }
}

// The rows a second load is compared with: every row of a small image; of a large one (a few
// bytes of GIF can place a frame at the far corner of a 2 GB picture) the first, middle and
// last, as reading every byte of both would take half a minute.
struct KeptRows {
    int width = 0;
    int height = 0;
    std::vector<int> rows;
    std::vector<uint8_t> bytes;

    explicit KeptRows(const VideoBuffer& image) : width(image.GetWidth()), height(image.GetHeight())
    {
        if (static_cast<int64_t>(width) * height <= 1 << 20) {
            for (int y = 0; y < height; ++y)
                rows.push_back(y);
        } else {
            rows = {0, height / 2, height - 1};
        }
        for (int y : rows)
            bytes.insert(bytes.end(), image.RowPointer(y), image.RowPointer(y) + image.RowBytes());
    }
    bool Match(const VideoBuffer& image) const
    {
        if (image.GetWidth() != width || image.GetHeight() != height)
            return false;
        const std::size_t rowBytes = image.RowBytes();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (std::memcmp(image.RowPointer(rows[i]), bytes.data() + i * rowBytes, rowBytes) != 0)
                return false;
        return true;
    }
};

// The size a file's header gives, without decoding anything (0 x 0 when the reader stops
// before it hands over a size).
struct SizeProbe final : ImageRowSink {
    int64_t width = 0;
    int64_t height = 0;
    bool Begin(int w, int h, std::string& error) override
    {
        width = w;
        height = h;
        error = "probed";
        return false;
    }
    uint8_t* RowBuffer(int) override { return nullptr; }
};

// Pictures decoded in full here. A few bytes can hold a far larger one (20000 x 20000 pixels
// of deflated grey, a GIF frame at the corner of a 2 GB screen): decoding that three times
// under the sanitizers takes about a minute on a busy machine, longer than an input may
// take. Such a file is only refused here with a bound below its size; pictures of that size
// are read in full by the tests, which have no such clock (a 20000 x 20000 PNG by rows into
// a selection and refused from its header by an overlay, the GIF frame far down in the
// malformed-input tests).
constexpr int64_t kMostPixelsDecoded = int64_t(1) << 22;

// The progress a shown reading gives, and the Esc it is given at a chosen poll.
struct ShownReading {
    static inline int begins = 0, ends = 0, polls = 0, escAtPoll = 0;
    static inline double lastStep = -1, lastTotal = -1;
    static inline bool stepsInOrder = true;

    static ProgressHooks Hooks()
    {
        ProgressHooks h;
        h.begin = [](const char* text, int) {
            ++begins;
            FUZZ_CHECK(std::strcmp(text, CSelection::kReadProgressText) == 0);
        };
        h.end = [] { ++ends; };
        h.step = [](double current, double total) {
            stepsInOrder = stepsInOrder && current >= lastStep && current <= total && (lastTotal < 0 || total == lastTotal);
            lastStep = current;
            lastTotal = total;
            return 0;
        };
        h.poll = [] {
            if (++polls == escAtPoll)
                g_abortValue = kAbortValue;
            return 0;
        };
        return h;
    }
};

// Load Selection's reading of the picture (of `pixels` pixels, 0 when its reader handed over
// no size) into a 7 x 5 mask, shown, with an Esc at the poll the input chooses: 0 never (only
// for pictures small enough to read whole in time), else the first or the second.
void CheckShownReading(const std::string& path, int64_t pixels, size_t inputSize)
{
    const bool shown = pixels >= CSelection::kShownReadPixels;
    ShownReading::begins = ShownReading::ends = ShownReading::polls = 0;
    ShownReading::lastStep = ShownReading::lastTotal = -1;
    ShownReading::stepsInOrder = true;
    ShownReading::escAtPoll = static_cast<int>(inputSize % 3);
    if (shown && pixels > kMostPixelsDecoded * 4 && ShownReading::escAtPoll == 0)
        ShownReading::escAtPoll = 1;
    const ProgressHooks previous = SetProgressHooks(ShownReading::Hooks());
    CSelection mask;
    FUZZ_CHECK(mask.Create(7, 5) == CSelection::kOk);
    Grid2DPtr grey;
    std::string error;
    const int read = mask.ReadImage(path, grey, &error, true);
    SetProgressHooks(previous);
    const bool escaped = ShownReading::escAtPoll != 0 && ShownReading::polls >= ShownReading::escAtPoll;
    FUZZ_CHECK(!AbortRequested()); // the reading puts the abort value back
    FUZZ_CHECK(ShownReading::begins == ShownReading::ends && ShownReading::begins <= 1);
    FUZZ_CHECK(ShownReading::stepsInOrder);
    if (ShownReading::begins == 0) {
        FUZZ_CHECK(ShownReading::polls == 0 && read != CSelection::kImageStopped);
    } else {
        FUZZ_CHECK(shown && ShownReading::polls >= 1);
    }
    if (escaped) {
        FUZZ_CHECK(read == CSelection::kImageStopped && !grey && !error.empty());
    } else {
        FUZZ_CHECK(read == CSelection::kOk || read == CSelection::kImageError);
        FUZZ_CHECK((read == CSelection::kOk) == (grey != nullptr));
    }
    FUZZ_CHECK(mask.GetWidth() == 7 && mask.GetHeight() == 5);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteScratch("image", data, size);

    int64_t pixels = 0;
    {
        SizeProbe probe;
        std::string why;
        FUZZ_CHECK(ReadImageRows(path, probe, why) == -1);
        FUZZ_CHECK(!why.empty());
        pixels = probe.width * probe.height;
        if (pixels > kMostPixelsDecoded) {
            // Read by rows into a small mask, the selection holds two rows at a time: such a
            // picture is read there, its progress shown.
            if (probe.width <= CSelection::kMaxSide && probe.height <= CSelection::kMaxSide)
                CheckShownReading(path, pixels, size);
            ImageLimits limits;
            limits.maxPixels = kMostPixelsDecoded;
            VideoBuffer image(8, 4);
            std::string error;
            FUZZ_CHECK(ReadImageFile(path, image, error, limits) == -1);
            FUZZ_CHECK(image.IsEmpty());
            FUZZ_CHECK(!error.empty());
            return 0;
        }
    }

    // One decoded picture at a time: a sound file may decode to most of the 2 GB an image
    // may take, and two of them would pass the run's memory limit.
    std::unique_ptr<KeptRows> kept;
    std::string error;
    int result = 0;
    {
        VideoBuffer image;
        result = ReadImageFile(path, image, error);
        if (result == 0) {
            FUZZ_CHECK(!image.IsEmpty());
            FUZZ_CHECK(image.GetBitCount() == 32);
            FUZZ_CHECK(image.GetWidth() >= 1 && image.GetHeight() >= 1);
            // Small images only: a large one would spend the run writing files.
            if (static_cast<int64_t>(image.GetWidth()) * image.GetHeight() <= 1 << 16)
                CheckBmpRoundTrip(image);
            kept = std::make_unique<KeptRows>(image);
        } else {
            FUZZ_CHECK(result == -1);
            FUZZ_CHECK(image.IsEmpty());
            FUZZ_CHECK(!error.empty());
        }
    }

    // The buffer's own entry point agrees, and frees what it held before.
    {
        VideoBuffer held(8, 4);
        std::string why;
        const int loaded = held.LoadImageFile(path, &why);
        FUZZ_CHECK(loaded == result);
        FUZZ_CHECK(held.IsEmpty() == (result != 0));
        if (result == 0)
            FUZZ_CHECK(kept->Match(held));
        else
            FUZZ_CHECK(why == error);
    }

    CheckShownReading(path, pixels, size);
    CSelection mask;
    FUZZ_CHECK(mask.Create(7, 5) == CSelection::kOk);
    const int masked = mask.LoadImage(path, 1);
    // The selection reads by rows within its own side limit: it takes what the buffer took
    // within that limit, and beyond the buffer only pictures too large for a 32-bit image.
    if (result == 0) {
        FUZZ_CHECK((masked == CSelection::kOk)
                   == (kept->width <= CSelection::kMaxSide && kept->height <= CSelection::kMaxSide));
    } else if (masked == CSelection::kOk) {
        FUZZ_CHECK(error.find(" refused") != std::string::npos);
    }
    FUZZ_CHECK(mask.GetWidth() == 7 && mask.GetHeight() == 5);
    return 0;
}

namespace {

void MakeSeeds(const fuzz::SeedWriter& seeds)
{
    using namespace image_seeds;
    seeds.Add("grey-8.bmp", Bmp(12, 10, 8));
    seeds.Add("rgb-24.bmp", Bmp(13, 10, 24)); // rows padded to 4 bytes
    seeds.Add("rgb-32.bmp", Bmp(12, 10, 32));
    seeds.Add("rgba.png", Png(12, 10, PNG_FORMAT_RGBA));
    seeds.Add("grey.png", Png(12, 10, PNG_FORMAT_GRAY));
    seeds.Add("rgb.jpg", Jpeg(12, 10, 3));
    seeds.Add("grey.jpg", Jpeg(12, 10, 1));
    seeds.Add("frame.gif", Gif(12, 10, false));
    seeds.Add("interlaced.gif", Gif(12, 10, true));
    // Above 2^22 pixels, where Load Selection shows its reading.
    seeds.Add("large-grey.png", Png(2048, 2050, PNG_FORMAT_GRAY));
}

} // namespace

KV_FUZZ_SEEDS(MakeSeeds)
