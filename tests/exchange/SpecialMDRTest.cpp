/*
 * Tests the writing of a sampled world altitude grid as a file: an optional 1024-byte header that
 * DecodeCrvlHeader reads, then rows of samples stored either as 32-bit floats or as 16-bit
 * integers rounded by SpecialMDRSample16. WriteSpecialMDRFile takes the sampler, path, width,
 * 16-bit flag, header flag and optionally a thread count, and it returns a status code. The grid
 * is width by width / 2 samples, with its edges exactly on ±90 and ±180 degrees. The tests check
 * the header, where samples are placed, identical bytes for any thread count, reading by GDAL
 * through a sidecar header, and refusal, abort and write failure leaving no new file.
 * WriteSpecialMDR is the command form, which reports failures as messages.
 */
#include "base/raster/CrvlHeader.h"
#include "document/CKVDoc.h"
#include "exchange/SpecialMDR.h"

#include "DocumentFixtures.h"
#include "ExportFixtures.h"
#include "OutsideTools.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace kv;

namespace {

// Reads a little-endian 32-bit word and reinterprets its bits as a float. memcpy does the
// reinterpretation without breaking aliasing rules.
float FloatAt(const std::vector<uint8_t>& bytes, size_t at)
{
    const uint32_t u = GetLE32(bytes.data() + at);
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

// Each test gets a world with an altitude sampler and its own scratch folder.
class SpecialMDRTest : public ::testing::Test {
protected:
    ExportWorld w;
    ScratchFolder dir;
};

} // namespace

TEST(SpecialMDRSample, SixteenBitRounding)
{
    const struct {
        float altitude;
        int16_t stored;
    } cases[] = {{12.5f, 13},  {-3.7f, -3},       {-3.2f, -2},      {0.49f, 0},        {-0.5f, 0},
                 {40000.0f, 32767}, {-40000.0f, -32768}, {32767.4f, 32767}, {-32768.4f, -32767}, {1e30f, 32767}};
    for (const auto& c : cases)
        EXPECT_EQ(SpecialMDRSample16(c.altitude), c.stored) << c.altitude;
}

TEST_F(SpecialMDRTest, HeaderSizesAndPlaces)
{
    const std::string path = dir / "world.mdr";
    // A width of 64 gives 32 rows, so the float file is 1024 + 64 x 32 x 4 = 9,216 bytes.
    ASSERT_EQ(WriteSpecialMDRFile(*w.sampler, path, 64, false, true), kSpecialMDROk);
    const std::vector<uint8_t> bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), 1024u + 64 * 32 * 4);
    CrvlHeader h;
    ASSERT_TRUE(DecodeCrvlHeader(bytes.data(), bytes.size(), h));
    EXPECT_EQ(h.headerLength, 1024);
    EXPECT_EQ(h.west, -180.0);
    EXPECT_EQ(h.east, 180.0);
    EXPECT_EQ(h.north, 90.0);
    EXPECT_EQ(h.south, -90.0);
    EXPECT_EQ(h.cellWidth, 360.0 / 64);
    EXPECT_EQ(h.cellHeight, 180.0 / 32);
    EXPECT_EQ(h.flags, 0);
    EXPECT_EQ(h.width, 64);
    EXPECT_EQ(h.height, 32);

    // Row r at latitude 90 - r x 180 / 31, sample i at longitude i x 360 / 63 - 180.
    float low = 1e30f, high = -1e30f;
    for (int r = 0; r < 32; ++r)
        for (int i = 0; i < 64; ++i) {
            const float v = FloatAt(bytes, 1024 + (static_cast<size_t>(r) * 64 + i) * 4);
            low = std::min(low, v);
            high = std::max(high, v);
        }
    // The header's minimum and maximum are exactly the extremes of the stored samples.
    EXPECT_EQ(h.minValue, low);
    EXPECT_EQ(h.maxValue, high);
    EXPECT_LT(low, high);
    const struct {
        int row, sample;
        double latitude, longitude;
    } places[] = {{0, 0, 90, -180}, {31, 63, -90, 180}, {0, 63, 90, 180}, {31, 0, -90, -180},
                  {10, 20, 90 - 10 * 180.0 / 31, 20 * 360.0 / 63 - 180}};
    for (const auto& p : places)
        EXPECT_EQ(FloatAt(bytes, 1024 + (static_cast<size_t>(p.row) * 64 + p.sample) * 4),
                  w.sampler->GetAltitude(p.latitude, p.longitude))
            << p.row << "," << p.sample;

    // The same samples as 16-bit integers, and without the header.
    ASSERT_EQ(WriteSpecialMDRFile(*w.sampler, dir / "world16.mdr", 64, true, true), kSpecialMDROk);
    const std::vector<uint8_t> sixteen = ReadBytes(dir / "world16.mdr");
    // 1024 + 64 x 32 x 2 = 5,120 bytes.
    ASSERT_EQ(sixteen.size(), 5120u);
    ASSERT_TRUE(DecodeCrvlHeader(sixteen.data(), sixteen.size(), h));
    EXPECT_EQ(h.flags, kCrvlSigned16);
    // Checks every 97th of the 2,048 samples (k = 0 to 2,037, 22 checks). Each 16-bit value equals
    // the rounding of the float written at the same place.
    for (size_t k = 0; k < 64 * 32; k += 97)
        EXPECT_EQ(static_cast<int16_t>(GetLE16(sixteen.data() + 1024 + 2 * k)),
                  SpecialMDRSample16(FloatAt(bytes, 1024 + 4 * k)));
    ASSERT_EQ(WriteSpecialMDRFile(*w.sampler, dir / "world.raw", 64, true, false), kSpecialMDROk);
    // Without the header the file is exactly the 16-bit sample bytes, nothing more.
    EXPECT_EQ(ReadBytes(dir / "world.raw"), std::vector<uint8_t>(sixteen.begin() + 1024, sixteen.end()));
    ASSERT_EQ(WriteSpecialMDRFile(*w.sampler, dir / "world32.raw", 64, false, false), kSpecialMDROk);
    EXPECT_EQ(ReadBytes(dir / "world32.raw").size(), 64u * 32 * 4);
}

TEST_F(SpecialMDRTest, SameBytesOnAnyNumberOfThreads)
{
    // The seventh argument is the thread count. Equal bytes show that splitting the rows over
    // threads does not change the output.
    ASSERT_EQ(WriteSpecialMDRFile(*w.sampler, dir / "one.mdr", 200, false, true, 1), kSpecialMDROk);
    ASSERT_EQ(WriteSpecialMDRFile(*w.sampler, dir / "many.mdr", 200, false, true, 5), kSpecialMDROk);
    EXPECT_EQ(ReadBytes(dir / "one.mdr"), ReadBytes(dir / "many.mdr"));
}

TEST_F(SpecialMDRTest, ReadByRasterToolsThroughASidecarHeader)
{
    REQUIRE_TOOL("gdallocationinfo");
    const std::string path = dir / "world.mdr";
    ASSERT_EQ(WriteSpecialMDRFile(*w.sampler, path, 64, false, true), kSpecialMDROk);
    // The sidecar describes one band of little-endian 32-bit floats in 64 x 32 BIL layout and
    // skips the 1024-byte header, so GDAL reads the samples directly.
    WriteText(dir / "world.hdr", "BYTEORDER I\nLAYOUT BIL\nNROWS 32\nNCOLS 64\nNBANDS 1\nNBITS 32\n"
                                 "PIXELTYPE FLOAT\nSKIPBYTES 1024\n");
    for (const auto& [col, row] : {std::pair{0, 0}, std::pair{63, 31}, std::pair{20, 10}}) {
        const ToolRun run = RunTool("gdallocationinfo -valonly " + path + " " + std::to_string(col) + " " +
                                    std::to_string(row));
        ASSERT_EQ(run.status, 0) << run.err;
        const double lat = 90 - row * 180.0 / 31, lon = col * 360.0 / 63 - 180;
        // The tool prints the value as text, hence the 1e-3 tolerance.
        EXPECT_NEAR(std::stod(run.out), w.sampler->GetAltitude(lat, lon), 1e-3) << col << "," << row;
    }
}

TEST_F(SpecialMDRTest, RefusedAbortedOrUnwritableLeavesNoFile)
{
    const std::string path = dir / "world.mdr";
    // A width of 3 is refused before any file is made.
    EXPECT_EQ(WriteSpecialMDRFile(*w.sampler, path, 3, false, true), kSpecialMDRBadWidth);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(WriteSpecialMDRFile(*w.sampler, dir / "missing/world.mdr", 64, false, true), kSpecialMDRCannotCreate);

    // An abort after the first block keeps an earlier file as it was.
    WriteText(path, "earlier");
    {
        // At width 2048 the write takes many blocks; the abort comes after the first poll.
        AbortAfterPolls abort(1);
        EXPECT_EQ(WriteSpecialMDRFile(*w.sampler, path, 2048, true, true), kSpecialMDRAborted);
    }
    EXPECT_EQ(g_abortValue.load(), 0);
    EXPECT_EQ(ReadBytes(path), std::vector<uint8_t>({'e', 'a', 'r', 'l', 'i', 'e', 'r'}));
    // The scratch folder holds only the earlier file, so no partial or temporary file remains.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
}

TEST(SpecialMDRCommand, FailuresAreReported)
{
    DocumentEnvironment env;
    CKVDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    ActiveDocument active(&doc);
    ScratchFolder dir;
    {
        MessageRecorder messages;
        // A refused width gives the message without any system error text.
        WriteSpecialMDR(dir / "none/world.mdr", 64, false, true);
        WriteSpecialMDR(dir / "narrow.mdr", 2, false, true);
        EXPECT_EQ(messages.texts, (std::vector<std::string>{"Error writing file " + (dir / "none/world.mdr") + ": No such file or directory",
                                                            "Error writing file " + (dir / "narrow.mdr")}));
    }
    // A file size limit stops the writes part way: a message and no file. The limit is this
    // process's own for the one call, then the former one again.
    const std::string limited = dir / "limited.mdr";
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with "File too large" instead of ending
    // the process. Only the soft limit is lowered, to 4,096 bytes, and the hard limit is kept.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::vector<std::string> shown;
    {
        MessageRecorder messages;
        // 1024 + 256 x 128 x 4 = 132,096 bytes, far beyond the 4,096-byte limit.
        WriteSpecialMDR(limited, 256, false, true);
        shown = messages.texts;
    }
    // The limit and the handler are restored before any expectation, so a failed check cannot
    // leave them in place.
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(shown, std::vector<std::string>{"Error writing file " + limited + ": File too large"});
    EXPECT_FALSE(std::filesystem::exists(limited));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 0);

    MessageRecorder messages;
    WriteSpecialMDR(dir / "world.mdr", 64, true, false);
    EXPECT_TRUE(messages.texts.empty());
    // With 16 bits and no header, 64 x 32 x 2 = 4,096 bytes.
    EXPECT_EQ(ReadBytes(dir / "world.mdr").size(), 4096u);
}
