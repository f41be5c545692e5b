/*
 * Checks picture loading from disk and from memory: small XYZ, PNG and BMP images are built in
 * code, written to a temporary directory, loaded and compared by depth and pixels. Content without
 * a usable picture must raise EInvalidGraphic with an exact message, while a path that cannot be
 * read must raise an error naming that path.
 */
#include "gfx/ImageFile.h"

#include "gfx/PictureBuilders.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace pictures;

namespace {

std::string AsString(const TBytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(LoadImageFile, PicksTheDecoderByTheFirstBytesNotTheName) {
    const TTempDir dir;
    const TBytes palette(768, 0x11);
    const TBytes xyz = MakeXyz(2, 1, palette, TBytes{5, 6});
    // The leading 0 is the row's filter type, followed by red 1, green 2 and blue 3. The loaded
    // bitmap holds blue first, hence the expected {3, 2, 1}.
    const TBytes png = MakePng(IhdrData(1, 1, 8, 2), {}, TBytes{0, 1, 2, 3});
    // One 24-bit pixel takes three bytes and the fourth pads the row to a multiple of 4; it must
    // not turn up in Pixels.
    const TBytes bmp = MakeBmp({1, 1, 24, 0, 0, 40, {}, {}, {7, 8, 9, 0}});
    const struct {
        const char* name;
        TBytes bytes;
        int bitCount;
        TBytes pixels;
    } cases[] = {
        {"xyz.png", xyz, 8, {5, 6}},
        {"picture.bmp", png, 24, {3, 2, 1}},
        {"picture", bmp, 24, {7, 8, 9}},
        {"picture.xyz", bmp, 24, {7, 8, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TVantorBitmap bitmap = LoadImageFile(dir.Write(c.name, AsString(c.bytes)));
        EXPECT_EQ(bitmap.BitCount, c.bitCount);
        EXPECT_EQ(bitmap.Pixels, c.pixels);
        const TVantorBitmap fromMemory = LoadImageMemory(c.bytes);
        EXPECT_EQ(fromMemory.Pixels, c.pixels);
    }
}

TEST(LoadImageFile, ReportsWhatCannotBeShown) {
    const TTempDir dir;
    const TBytes emptyXyz = MakeXyz(0, 4, TBytes(768, 0), {});
    const TBytes emptyPng = MakePng(IhdrData(3, 0, 8, 3), {}, {});
    const struct {
        const char* name;
        std::string content;
        std::string message;
    } cases[] = {
        {"empty.xyz", AsString(emptyXyz), kMsgNoBitmap},
        {"empty.png", AsString(emptyPng), kMsgNoBitmap},
        {"text.bmp", "not a picture at all", kMsgInvalidBitmap},
        {"short", "XY", kMsgInvalidBitmap},
        {"nothing", "", kMsgInvalidBitmap},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            LoadImageFile(dir.Write(c.name, c.content));
            ADD_FAILURE() << "accepted";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
    const std::string missing = (dir.Path() / "missing.png").string();
    // The second path exists but is a directory, so it must fail just as the missing file does.
    for (const std::string& path : {missing, dir.Path().string()}) {
        SCOPED_TRACE(path);
        try {
            LoadImageFile(path);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}
