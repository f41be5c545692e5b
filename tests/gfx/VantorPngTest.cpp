/*
 * Feeds the PNG decoder files from two sources and checks the pixels, the palette or the error
 * message that comes back. Valid pictures with each row filter come from libpng; odd and broken
 * ones are put together chunk by chunk, so that one length, filter byte or chunk can be wrong
 * while the rest holds. The decoder stores RGB rows blue first and is expected to give palette
 * pictures 256 entries, which the expected values take into account.
 */
#include "gfx/VantorPng.h"

#include "gfx/PictureBuilders.h"

#include <gtest/gtest.h>

using namespace pictures;

namespace {

// Bytes from a few evenly spaced values, so the Paeth predictors often tie (left 0, up 30 and
// upper-left 10 tie up and upper-left), which is where decoders go wrong.
TBytes TestPixels(size_t count) {
    static const uint8_t kValues[] = {0, 10, 20, 30, 40, 60, 250};
    TBytes out(count);
    uint32_t seed = 12345;
    for (size_t i = 0; i < count; ++i) {
        // The low bits of such a generator repeat after few steps, so the index is taken from bit
        // 16 upwards. The fixed seed gives the same bytes in each run.
        seed = seed * 1103515245u + 12345u;
        out[i] = kValues[(seed >> 16) % std::size(kValues)];
    }
    return out;
}

TBytes TestPalette() {
    TBytes palette(768);
    for (int i = 0; i < 768; ++i) {
        // Steps of 7 modulo 256 keep neighbouring bytes different, so swapped channels or a
        // shifted entry show: entry 0 is (3, 10, 17) and entry 255 is (238, 245, 252).
        palette[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    return palette;
}

TVantorPng Decode(const TBytes& bytes) {
    TVantorPng png;
    png.LoadFromMemory(bytes);
    return png;
}

// Turns the outcome into text, so one table can hold files that decode and files that fail; a
// success returns "no error".
std::string DecodeError(const TBytes& bytes) {
    try {
        Decode(bytes);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

// RGB pixels as the decoder stores them: blue first.
TBytes SwapRedBlue(TBytes rgb) {
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        std::swap(rgb[i], rgb[i + 2]);
    }
    return rgb;
}

} // namespace

TEST(TVantorPng, DecodesEveryRowFilterAsLibpngWritesIt) {
    const int width = 17, height = 9;
    const TBytes palette = TestPalette();
    const struct {
        const char* name;
        int filter;
    } filters[] = {{"none", PNG_FILTER_NONE},
                   {"sub", PNG_FILTER_SUB},
                   {"up", PNG_FILTER_UP},
                   {"average", PNG_FILTER_AVG},
                   {"paeth", PNG_FILTER_PAETH}};
    // Both kinds run through each filter because the left neighbour lies three bytes back in RGB
    // and one byte back in palette pictures.
    for (const int colourType : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_PALETTE}) {
        const bool rgb = colourType == PNG_COLOR_TYPE_RGB;
        const TBytes pixels = TestPixels(static_cast<size_t>(width) * height * (rgb ? 3 : 1));
        for (const auto& f : filters) {
            SCOPED_TRACE(testing::Message() << (rgb ? "RGB, " : "palette, ") << f.name);
            TBytes encoded;
            ASSERT_TRUE(LibpngEncode(width, height, colourType, f.filter, pixels.data(),
                                     palette.data(), &encoded));
            const TVantorPng png = Decode(encoded);
            EXPECT_EQ(png.Width, width);
            EXPECT_EQ(png.Height, height);
            EXPECT_EQ(png.BitCount, rgb ? 24 : 8);
            EXPECT_EQ(png.Pixels, rgb ? SwapRedBlue(pixels) : pixels);
            if (!rgb) {
                ASSERT_EQ(png.Palette.size(), 256u);
                EXPECT_EQ(png.Palette[255],
                          (TPaletteEntry{palette[765], palette[766], palette[767], 0}));
            }
        }
    }
}

TEST(TVantorPng, ImageDataSplitOverManyChunksDecodesTheSame) {
    const int width = 5, height = 4;
    const TBytes pixels = TestPixels(width * height * 3);
    TPngParts parts{IhdrData(width, height, 8, 2), {}, PlainRows(pixels, width * 3), 0, {}};
    // Filters that reach into the row above and to the left, so a row joined wrongly shows.
    parts.Rows[0] = 1;
    // A row is one filter byte and 15 pixel bytes, so the filter bytes sit at 0, 16, 32 and 48,
    // and the last row keeps filter 0. The pixel bytes are not re-encoded to suit, so the result
    // differs from pixels and the first decode serves as the reference.
    parts.Rows[1 + 3 * width] = 2;
    parts.Rows[2 * (1 + 3 * width)] = 4;
    const TVantorPng whole = Decode(MakePng(parts));
    for (size_t split : {1, 2, 3, 7, 16}) {
        SCOPED_TRACE(testing::Message() << split << " bytes per IDAT");
        parts.IdatSize = split;
        const TVantorPng pieces = Decode(MakePng(parts));
        EXPECT_EQ(pieces.Pixels, whole.Pixels);
    }
}

TEST(TVantorPng, ShortPaletteLeavesTheRestBlack) {
    // 48 bytes are 16 entries; entry 15 takes bytes 45 to 47, hence 245, 246, 247.
    TBytes palette(48);
    for (int i = 0; i < 48; ++i) {
        palette[i] = static_cast<uint8_t>(200 + i);
    }
    const TBytes pixels{0, 15, 3, 1};
    const TVantorPng png = Decode(MakePng(IhdrData(2, 2, 8, 3), palette, PlainRows(pixels, 2)));
    ASSERT_EQ(png.Palette.size(), 256u);
    EXPECT_EQ(png.Palette[15], (TPaletteEntry{245, 246, 247, 0}));
    for (int i = 16; i < 256; ++i) {
        ASSERT_EQ(png.Palette[i], TPaletteEntry{}) << "entry " << i;
    }
    EXPECT_EQ(png.Pixels, pixels);
}

TEST(TVantorPng, OtherChunksAreSkipped) {
    TBytes trns, text;
    // In a palette picture this gives entry 0 an alpha of zero, which must not show up in its
    // Flags.
    PngChunk(trns, "tRNS", TBytes{0, 0x80});
    const std::string words = "Comment\0hello";
    PngChunk(text, "tEXt", TBytes(words.begin(), words.end()));
    const TBytes pixels{1, 2, 3, 4};
    TPngParts parts{IhdrData(2, 2, 8, 3), TestPalette(), PlainRows(pixels, 2), 0, {}};
    parts.ExtraChunks = {trns, text};
    const TVantorPng png = Decode(MakePng(parts));
    EXPECT_EQ(png.Pixels, pixels);
    EXPECT_EQ(png.Palette[0].Flags, 0);
}

TEST(TVantorPng, UnknownFilterLeavesRowAsStored) {
    // Filter 5 lies beyond the five that PNG defines, 0 to 4. The row's bytes are taken as they
    // stand and the next row decodes as usual.
    TBytes rows{5, 10, 20, 0, 30, 40};
    const TVantorPng png = Decode(MakePng(IhdrData(2, 2, 8, 3), {}, rows));
    EXPECT_EQ(png.Pixels, (TBytes{10, 20, 30, 40}));
    EXPECT_EQ(png.Palette[1], TPaletteEntry{}); // no PLTE: all black
}

TEST(TVantorPng, RowsWithoutDataStayZero) {
    // Image data for one row of three; the stream ends there.
    const TVantorPng png = Decode(MakePng(IhdrData(2, 3, 8, 3), {}, TBytes{0, 7, 8}));
    // Three rows need nine bytes and three arrive. Ending early between rows is no error, and the
    // pixels not reached are zero.
    EXPECT_EQ(png.Pixels, (TBytes{7, 8, 0, 0, 0, 0}));
}

TEST(TVantorPng, RefusesOtherKindsAsUnsupported) {
    const struct {
        const char* name;
        uint8_t depth, colourType, interlace;
        bool invalidGraphic; // the palette depth error is an invalid-graphic error
    } cases[] = {
        {"grey", 8, 0, 0, false},           {"grey with alpha", 8, 4, 0, false},
        {"RGBA", 8, 6, 0, false},           {"16-bit RGB", 16, 2, 0, false},
        {"4-bit palette", 4, 3, 0, true},   {"1-bit palette", 1, 3, 0, true},
        {"interlaced RGB", 8, 2, 1, false}, {"interlaced palette", 8, 3, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TBytes bytes =
            MakePng(IhdrData(2, 2, c.depth, c.colourType, c.interlace), {}, TBytes(12, 0));
        EXPECT_EQ(DecodeError(bytes), kMsgUnsupportedPng);
        if (c.invalidGraphic) {
            EXPECT_THROW(Decode(bytes), EInvalidGraphic);
        }
    }
}

TEST(TVantorPng, BrokenFilesGiveTheirMessages) {
    const TBytes pixels{1, 2, 3, 4};
    const TBytes good = MakePng(IhdrData(2, 2, 8, 3), {}, PlainRows(pixels, 2));
    // The result differs from good by one chunk at offset 33, right after the 8-byte signature and
    // the 25-byte IHDR chunk, so a failure can be laid to that chunk.
    auto withChunkAfterIhdr = [&](const char* type, const TBytes& data) {
        TBytes extra;
        PngChunk(extra, type, data);
        TPngParts parts{IhdrData(2, 2, 8, 3), {}, PlainRows(pixels, 2), 0, {}};
        parts.ExtraChunks = {extra};
        return MakePng(parts);
    };
    // Stored (level 0) data, so the first IDAT ends exactly one byte into the second row.
    TBytes cutRow(std::begin(kPngSignature), std::end(kPngSignature));
    PngChunk(cutRow, "IHDR", IhdrData(2, 2, 8, 3));
    const TBytes stored = Zlib(PlainRows(pixels, 2), 0);
    const size_t cut = 2 + 5 + 3 + 1; // zlib header, block header, row 1, one byte of row 2
    PngChunk(cutRow, "IDAT", std::span(stored).first(cut));
    PngChunk(cutRow, "tEXt", TBytes{'a'});
    PngChunk(cutRow, "IDAT", std::span(stored).subspan(cut));
    PngChunk(cutRow, "IEND", {});
    const TBytes compressed = Zlib(PlainRows(pixels, 2));

    TBytes idatFirst(std::begin(kPngSignature), std::end(kPngSignature));
    PngChunk(idatFirst, "IDAT", compressed);

    TBytes corrupt = good;
    // 25 is the whole IHDR chunk: length 4, type 4, data 13, CRC 4. The last 8 skip the IDAT
    // chunk's length and type. Flipping the byte turns the compression method from 8 to 7, which
    // zlib refuses.
    corrupt[8 + 25 + 8] ^= 0xFF; // the zlib header of the IDAT data

    TBytes badSignature = good;
    badSignature[5] = 'x';

    // The closing IEND chunk is 12 bytes long and has no data; it gives way to one that carries a
    // byte.
    TBytes iendWithData(good.begin(), good.end() - 12);
    PngChunk(iendWithData, "IEND", TBytes{0});

    // Limits behind the rows: IHDR has 13 bytes, so 14 is too long; 771 bytes of PLTE are 257
    // entries, one above the maximum; 100000 x 100000 x 3 bytes does not fit 32 bits; and a width
    // of 0xFFFFFFFF does not fit a signed 32-bit int.
    const struct {
        const char* name;
        TBytes bytes;
        std::string message;
    } cases[] = {
        {"signature", badSignature, kMsgInvalidPng},
        {"only a signature", TBytes(std::begin(kPngSignature), std::end(kPngSignature)),
         kMsgInvalidPng},
        {"no IEND", TBytes(good.begin(), good.end() - 12), kMsgInvalidPng},
        {"long IHDR", withChunkAfterIhdr("IHDR", TBytes(14, 0)), kMsgInvalidPng},
        {"second IHDR", withChunkAfterIhdr("IHDR", IhdrData(9, 9, 8, 3)), kMsgInvalidPng},
        {"long PLTE", withChunkAfterIhdr("PLTE", TBytes(771, 0)), kMsgInvalidPng},
        {"IEND with data", iendWithData, kMsgInvalidPng},
        {"row continued in another chunk kind", cutRow, kMsgInvalidPng},
        {"IDAT before IHDR", idatFirst, kMsgInvalidPng},
        {"chunk longer than the file", withChunkAfterIhdr("abCD", TBytes{}), "no error"},
        {"huge size", MakePng(IhdrData(100000, 100000, 8, 2), {}, TBytes{0}), kMsgInvalidPng},
        {"huge width", MakePng(IhdrData(0xFFFFFFFF, 0, 8, 2), {}, TBytes{0}), kMsgInvalidPng},
        {"corrupt zlib", corrupt, kMsgZlibError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeError(c.bytes), c.message);
    }

    // These bytes decode without error in the table. Changing the low byte of the chunk's
    // big-endian length from 0 to 255 makes it claim more bytes than the file still has.
    TBytes lyingLength = withChunkAfterIhdr("abCD", TBytes{});
    lyingLength[8 + 25 + 3] = 0xFF; // the skipped chunk claims 255 bytes
    EXPECT_EQ(DecodeError(lyingLength), kMsgInvalidPng);
}

TEST(TVantorPng, ZeroSizeDecodesToAnEmptyPicture) {
    // With width 0 a row is nothing but its filter byte, so three bytes are the whole image data.
    const TVantorPng png = Decode(MakePng(IhdrData(0, 3, 8, 3), {}, TBytes{0, 0, 0}));
    EXPECT_TRUE(png.Empty());
}
