/*
 * Builds small BMP files in memory with MakeBmp, runs them through DecodeBmp and compares the
 * resulting size, depth, pixels and palette with values worked out by hand. Broken or unsupported
 * headers and truncated data must instead end in EInvalidGraphic with one common message. Nothing
 * is read from disk.
 */
#include "gfx/VantorBitmap.h"

#include "gfx/PictureBuilders.h"

#include <gtest/gtest.h>

using namespace pictures;

namespace {

// Entry i is stored as blue i, green 0, red 255 - i. Red and blue differ in every entry, so a
// decoder that swaps them is caught, as is one that reads four bytes per entry.
TBytes Core3BytePalette() {
    TBytes out;
    for (int i = 0; i < 256; ++i) {
        out.insert(out.end(), {static_cast<uint8_t>(i), 0, static_cast<uint8_t>(255 - i)});
    }
    return out;
}

} // namespace

// In the long RLE8 case, width 4, the run of six 7s is cut to 7 7 7 7, the absolute run gives 1 2
// 3 and leaves a 0, and the delta skips two pixels before the 9, giving 0 0 9 0. RLE4 alternates
// the two nibbles of a run: 5, 0x12 becomes 1 2 1 2 1, packed as 0x12 0x12 0x10.
TEST(DecodeBmp, ReadsEachDepthAndRowOrder) {
    const struct {
        const char* name;
        TBmpParts parts;
        int bitCount;
        // Rows end on a whole byte, without the file's padding to four: ten 1-bit pixels take 2
        // bytes here but 4 in the file. Bit-field pixels come out as blue, green, red, 0 whatever
        // the masks were.
        TBytes pixels; // top row first, packed
    } cases[] = {
        {"8-bit bottom-up",
         {3, 2, 8, 0, 0, 40, RampPalette(256), {}, {4, 5, 6, 0, 1, 2, 3, 0}},
         8,
         {1, 2, 3, 4, 5, 6}},
        {"8-bit top-down",
         {3, -2, 8, 0, 0, 40, RampPalette(256), {}, {1, 2, 3, 0, 4, 5, 6, 0}},
         8,
         {1, 2, 3, 4, 5, 6}},
        {"1-bit",
         {10, 2, 1, 0, 0, 40, RampPalette(2), {}, {0x0F, 0xC0, 0, 0, 0xB0, 0x40, 0, 0}},
         1,
         {0xB0, 0x40, 0x0F, 0xC0}},
        {"4-bit", {3, 1, 4, 0, 0, 40, RampPalette(16), {}, {0x12, 0x30, 0, 0}}, 4, {0x12, 0x30}},
        {"24-bit", {1, 2, 24, 0, 0, 40, {}, {}, {1, 2, 3, 0, 4, 5, 6, 0}}, 24, {4, 5, 6, 1, 2, 3}},
        {"32-bit",
         {2, 1, 32, 0, 0, 40, {}, {}, {1, 2, 3, 0, 4, 5, 6, 0}},
         32,
         {1, 2, 3, 0, 4, 5, 6, 0}},
        {"32-bit bit fields, red first",
         {1, 1, 32, 3, 0, 40, {}, {0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0}, {9, 8, 7, 6}},
         32,
         {7, 8, 9, 0}},
        {"RLE8: runs, absolute, end of line, delta, end of bitmap",
         {4,
          3,
          8,
          1,
          0,
          40,
          RampPalette(256),
          {},
          {6, 7, 0, 0, // bottom row: a run past the row
                       // end is cut
           0, 3, 1, 2, 3,
           0,    // absolute run of 3, padded
           0, 0, // end of line
           0, 2, 2, 0, 1,
           9,      // delta two right, then one pixel
           0, 1}}, // end of bitmap
         8,
         {0, 0, 9, 0, 1, 2, 3, 0, 7, 7, 7, 7}},
        {"RLE4",
         {5, 2, 4, 2, 0, 40, RampPalette(16), {}, {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 2, 0x66, 0, 1}},
         4,
         {0x34, 0x56, 0x60, 0x12, 0x12, 0x10}},
        {"RLE8 without an end code",
         {2, 2, 8, 1, 0, 40, RampPalette(256), {}, {2, 5}},
         8,
         {0, 0, 5, 5}},
        {"OS/2 header", {2, 1, 8, 0, 0, 12, Core3BytePalette(), {}, {1, 2, 0, 0}}, 8, {1, 2}},
        {"no padding after the last row",
         {3, 1, 8, 0, 0, 40, RampPalette(256), {}, {1, 2, 3}},
         8,
         {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TVantorBitmap bitmap = DecodeBmp(MakeBmp(c.parts));
        EXPECT_EQ(bitmap.Width, c.parts.Width);
        // A negative height only marks top-down storage, so the decoded height is its absolute
        // value.
        EXPECT_EQ(bitmap.Height, std::abs(c.parts.Height));
        EXPECT_EQ(bitmap.BitCount, c.bitCount);
        EXPECT_EQ(bitmap.Pixels, c.pixels);
        // Indexed pictures get a full palette for their depth, such as 16 entries at 4 bits;
        // deeper ones get none.
        EXPECT_EQ(bitmap.Palette.size(), c.bitCount <= 8 ? size_t{1} << c.bitCount : 0);
    }
}

TEST(DecodeBmp, PaletteEntriesAndColoursUsed) {
    const TVantorBitmap ramp =
        DecodeBmp(MakeBmp({1, 1, 8, 0, 0, 40, RampPalette(256), {}, {0, 0, 0, 0}}));
    EXPECT_EQ(ramp.Palette[7], (TPaletteEntry{7, 14, 21, 0}));
    const TVantorBitmap core =
        DecodeBmp(MakeBmp({1, 1, 8, 0, 0, 12, Core3BytePalette(), {}, {0, 0, 0, 0}}));
    // Stored as blue 200, green 0, red 55; TPaletteEntry lists red first.
    EXPECT_EQ(core.Palette[200], (TPaletteEntry{55, 0, 200, 0}));
    // Two colours stored; the other 254 entries are black.
    const TVantorBitmap two =
        DecodeBmp(MakeBmp({2, 1, 8, 0, 2, 40, RampPalette(2), {}, {1, 0, 0, 0}}));
    // Fatal, since the next lines index into the palette.
    ASSERT_EQ(two.Palette.size(), 256u);
    EXPECT_EQ(two.Palette[1], (TPaletteEntry{1, 2, 3, 0}));
    EXPECT_EQ(two.Palette[2], TPaletteEntry{});
    EXPECT_EQ(two.Pixels, (TBytes{1, 0}));
}

TEST(DecodeBmp, RefusesBrokenOrUnsupportedFiles) {
    const TBmpParts good{2, 2, 8, 0, 0, 40, RampPalette(256), {}, {1, 2, 0, 0, 3, 4, 0, 0}};
    // Every call edits its own copy of good, so changes never carry over from one case to the
    // next. MakeBmp then recomputes the sizes and the pixel offset.
    auto with = [&](auto change) {
        TBmpParts parts = good;
        change(parts);
        return MakeBmp(parts);
    };
    TBytes notBm = MakeBmp(good);
    notBm[1] = 'A';
    const TBytes full = MakeBmp(good);
    // The cuts count from a 54-byte start, 14 bytes of file header and 40 of info header: 30 ends
    // inside the info header, 54 + 100 inside the 1024-byte palette. Dropping three bytes from the
    // end loses a real pixel as well as the two padding bytes, which alone may be absent. A height
    // of -2^31 has no positive counterpart in 32 bits.
    const struct {
        const char* name;
        TBytes bytes;
    } cases[] = {
        {"magic", notBm},
        {"too short", TBytes{'B', 'M', 0, 0, 0, 0}},
        {"header cut", TBytes(full.begin(), full.begin() + 30)},
        {"palette cut", TBytes(full.begin(), full.begin() + 54 + 100)},
        {"pixels cut", TBytes(full.begin(), full.end() - 3)},
        {"header size 20", with([](TBmpParts& p) { p.HeaderSize = 20; })},
        {"16 bits", with([](TBmpParts& p) { p.BitCount = 16; })},
        {"3 bits", with([](TBmpParts& p) { p.BitCount = 3; })},
        {"RLE8 at 4 bits", with([](TBmpParts& p) { p.Compression = 1, p.BitCount = 4; })},
        {"RLE4 at 8 bits", with([](TBmpParts& p) { p.Compression = 2; })},
        {"JPEG", with([](TBmpParts& p) { p.Compression = 4; })},
        {"negative width", with([](TBmpParts& p) { p.Width = -2; })},
        {"over the pixel limit", with([](TBmpParts& p) { p.Width = p.Height = 100000; })},
        {"height of -2^31", with([](TBmpParts& p) { p.Height = INT32_MIN; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            DecodeBmp(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const EInvalidGraphic& e) {
            // Any other exception type is not caught here and fails the test.
            EXPECT_STREQ(e.what(), kMsgInvalidBitmap);
        }
    }
}
