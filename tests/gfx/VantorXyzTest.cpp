/*
 * Checks the decoding of XYZ pictures from bytes built in memory: an 8-byte header, then one zlib
 * stream with a 768-byte palette and one index byte per pixel. The tests feed such bytes to
 * LoadFromMemory and compare the decoded fields, or the exception text that DecodeError returns.
 * Data that ends early is accepted and the rest reads as zeros, while damaged or surplus data must
 * fail.
 */
#include "gfx/VantorXyz.h"

#include "gfx/ImageFile.h"
#include "gfx/PictureBuilders.h"

#include <gtest/gtest.h>

using namespace pictures;

namespace {

// The three channels follow different formulas, so swapped channels show up: entry 201 is 201, 255
// - 201 = 54 and 201 / 2 = 100.
TBytes RampPalette768() {
    TBytes palette(768);
    for (int i = 0; i < 256; ++i) {
        palette[3 * i] = static_cast<uint8_t>(i);
        palette[3 * i + 1] = static_cast<uint8_t>(255 - i);
        palette[3 * i + 2] = static_cast<uint8_t>(i / 2);
    }
    return palette;
}

// Neighbouring bytes differ by 37 modulo 256 (1, 38, 75, ...), so a lost or shifted byte shows.
TBytes Indices(size_t count) {
    TBytes out(count);
    for (size_t i = 0; i < count; ++i) {
        out[i] = static_cast<uint8_t>(i * 37 + 1);
    }
    return out;
}

std::string DecodeError(const TBytes& bytes) {
    try {
        TVantorXyz xyz;
        xyz.LoadFromMemory(bytes);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(TVantorXyz, DecodesPaletteAndRows) {
    // A width of 7 would expose any padding of rows to even or four-byte lengths.
    const TBytes palette = RampPalette768(), pixels = Indices(7 * 3);
    TVantorXyz xyz;
    xyz.LoadFromMemory(MakeXyz(7, 3, palette, pixels));
    EXPECT_EQ(xyz.Width, 7);
    EXPECT_EQ(xyz.Height, 3);
    EXPECT_EQ(xyz.BitCount, 8);
    EXPECT_EQ(xyz.Pixels, pixels);
    ASSERT_EQ(xyz.Palette.size(), 256u);
    EXPECT_EQ(xyz.Palette[0], (TPaletteEntry{0, 255, 0, 0}));
    EXPECT_EQ(xyz.Palette[201], (TPaletteEntry{201, 54, 100, 0}));
}

TEST(TVantorXyz, StreamCutShortLeavesTheRestZero) {
    const TBytes palette = RampPalette768(), pixels = Indices(40 * 10);
    // Stored data, so the bytes kept are exactly a prefix of the picture.
    const TBytes whole = MakeXyz(40, 10, palette, pixels, 0);
    // The 768 + 400 bytes fit in one stored block, so just one 5-byte block header comes before
    // the data.
    const size_t keep = 8 + 2 + 5 + 768 + 100; // header, zlib and block headers, palette, 100
    TVantorXyz xyz;
    xyz.LoadFromMemory(std::span(whole).first(keep));
    ASSERT_EQ(xyz.Pixels.size(), pixels.size());
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + 100, xyz.Pixels.begin()));
    EXPECT_TRUE(
        std::all_of(xyz.Pixels.begin() + 100, xyz.Pixels.end(), [](uint8_t k) { return k == 0; }));
}

TEST(TVantorXyz, ZeroSizeIsAnEmptyPicture) {
    for (const auto& [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        const TBytes bytes =
            MakeXyz(static_cast<uint16_t>(w), static_cast<uint16_t>(h), RampPalette768(), {});
        TVantorXyz xyz;
        xyz.LoadFromMemory(bytes);
        EXPECT_TRUE(xyz.Empty());
        try {
            LoadImageMemory(bytes);
            FAIL() << "empty picture accepted";
        } catch (const EInvalidGraphic& e) {
            EXPECT_STREQ(e.what(), kMsgNoBitmap);
        }
    }
}

TEST(TVantorXyz, BrokenFilesGiveTheirMessages) {
    const TBytes palette = RampPalette768(), pixels = Indices(4);
    const TBytes good = MakeXyz(2, 2, palette, pixels);
    TBytes badMagic = good;
    badMagic[3] = '2';
    TBytes badHeader = good;
    // Byte 8 is the first byte of the zlib stream; its low four bits name the compression method,
    // and 8 becomes 7.
    badHeader[8] ^= 0xFF;
    TBytes badChecksum = good;
    // The last byte belongs to the Adler-32 checksum, so the data itself still inflates.
    badChecksum.back() ^= 0xFF;
    // More data than 2x2 pixels: the stream would overrun the declared size.
    const TBytes overlong = [&] {
        TBytes out = XyzHeader(2, 2);
        TBytes raw = palette;
        Append(raw, Indices(5));
        Append(out, Zlib(raw));
        return out;
    }();
    // A stream that ends early is no error, so the expected message has to come from the size, not
    // from the missing pixels.
    TBytes huge = XyzHeader(0xFFFF, 0xFFFF);
    Append(huge, Zlib(palette));

    const struct {
        const char* name;
        TBytes bytes;
        std::string message;
    } cases[] = {
        {"magic", badMagic, kMsgInvalidXyz},
        {"short header", TBytes{'X', 'Y', 'Z', '1', 2, 0}, kMsgInvalidXyz},
        {"zlib header", badHeader, kMsgZlibError},
        {"checksum", badChecksum, kMsgZlibError},
        {"overlong stream", overlong, kMsgZlibError},
        {"over the pixel limit", huge, kMsgInvalidXyz},
        {"no stream at all", XyzHeader(2, 2), "no error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeError(c.bytes), c.message);
    }
    EXPECT_THROW(LoadImageMemory(badMagic), std::runtime_error); // not XYZ, so not a bitmap
}
