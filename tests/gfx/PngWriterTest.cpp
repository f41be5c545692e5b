/*
 * Writes 16-bit boards out with SaveBoardPng and loads them back through LoadImageFile, so the
 * colour checks cover saving and loading as a pair. A second test looks only at the error raised
 * when the target path cannot be written.
 */
#include "gfx/PngWriter.h"

#include "gfx/ImageFile.h"
#include "gfx/VantorSheet.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

TEST(SaveBoardPng, WidensEachChannelByRepeatingItsTopBits) {
    // With 5 bits v becomes v << 3 | v >> 2, so 16 gives 128 + 4 = 132; with 6 bits it is v << 2 |
    // v >> 4, so 32 gives 128 + 2 = 130.
    const struct {
        int r, g, b;              // 5-6-5 channels
        uint8_t red, green, blue; // expected 8-bit channels
    } cases[] = {
        {0, 0, 0, 0, 0, 0},          {31, 63, 31, 255, 255, 255}, {1, 1, 1, 8, 4, 8},
        {16, 32, 16, 132, 130, 132}, {15, 31, 30, 123, 125, 247}, {0, 63, 0, 0, 255, 0},
    };
    const int count = static_cast<int>(std::size(cases));
    TVantorBoard board(count, 2); // the second row stays black
    for (int i = 0; i < count; ++i) {
        board.Row(0)[i] = static_cast<uint16_t>(cases[i].r << 11 | cases[i].g << 5 | cases[i].b);
    }
    const TTempDir dir;
    const auto path = dir.Path() / "shot.png";
    SaveBoardPng(board, path);
    const TVantorBitmap bitmap = LoadImageFile(path);
    // These are fatal because the loop below steps through the rows three bytes per pixel.
    ASSERT_EQ(bitmap.BitCount, 24);
    ASSERT_EQ(bitmap.Width, count);
    ASSERT_EQ(bitmap.Height, 2);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(testing::Message()
                     << "colour " << cases[i].r << ", " << cases[i].g << ", " << cases[i].b);
        const uint8_t* pixel = bitmap.Row(0) + 3 * i; // blue, green, red
        EXPECT_EQ(pixel[2], cases[i].red);
        EXPECT_EQ(pixel[1], cases[i].green);
        EXPECT_EQ(pixel[0], cases[i].blue);
        EXPECT_EQ(bitmap.Row(1)[3 * i], 0);
    }
}

TEST(SaveBoardPng, FailureNamesTheFile) {
    const TTempDir dir;
    const TVantorBoard board(4, 4);
    // The first path lacks its parent folder; the second is itself a folder.
    for (const auto& path : {dir.Path() / "no-such-folder" / "shot.png", dir.Path()}) {
        SCOPED_TRACE(path.string());
        try {
            SaveBoardPng(board, path);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
        }
    }
}
