/*
 * Checks the glyphs that TQorFont supplies for single-byte and double-byte character codes: ink
 * within the cell, blanks without ink, and glyphs that stay at the same address while others are
 * drawn or the font choice changes. Checks that need ink depend on the fonts of the machine and
 * are skipped without them.
 */
#include "ui/GR_Font.h"

#include <gtest/gtest.h>

namespace {

// Leftmost and rightmost ink columns, -1 for an empty glyph.
std::pair<int, int> InkColumns(const TGlyph& glyph) {
    // Merging the rows sets bit n if any row has ink in column n; bit 0 is the leftmost column.
    uint32_t all = 0;
    for (uint16_t row : glyph.Rows) {
        all |= row;
    }
    // The two bit-counting builtins are undefined for 0, so an empty glyph must leave here.
    if (all == 0) {
        return {-1, -1};
    }
    // Merged rows of binary 1110 give {1, 3}: one trailing zero, and 31 - 28.
    return {__builtin_ctz(all), 31 - __builtin_clz(all)};
}

bool HasFonts(TQorFont& font) {
    return !font.FaceFiles().empty();
}

} // namespace

TEST(TQorFont, DrawsSingleBytesHalfWidthAndDoubleBytesFullWidth) {
    for (int choice : {0, 1}) {
        TQorFont font;
        font.SetChoice(choice);
        if (!HasFonts(font)) {
            GTEST_SKIP() << "no fonts installed";
        }
        const struct {
            uint16_t code;
            int maxColumn; // ink stays inside the character's cell
        } cases[] = {
            {'A', 5},     {'g', 5}, {'$', 5}, {'0', 5}, {0xB0A1, 11}, // 가
            {0xC7D1, 11},                                             // 한
            {0x8C63, 11}, // 똠, outside KS X 1001: from the outline face
            {0xA1A3, 11}, // 。
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "choice " << choice << " code " << std::hex << c.code);
            const TGlyph& glyph = font.Glyph(c.code);
            const auto [left, right] = InkColumns(glyph);
            // A left column of -1 means no ink, which the upper limit alone would let pass.
            EXPECT_GE(left, 0) << "no ink";
            EXPECT_LE(right, c.maxColumn);
        }
    }
}

TEST(TQorFont, BlankCharactersHaveNoInk) {
    TQorFont font;
    for (uint16_t code : {uint16_t{' '}, uint16_t{0x01}, uint16_t{0x0A}, uint16_t{0x7F},
                          uint16_t{0xA1A1}, // the full-width space
                          uint16_t{0xFFFF}, uint16_t{0x8000}}) {
        SCOPED_TRACE(testing::Message() << std::hex << code);
        EXPECT_TRUE(font.Glyph(code).Empty());
    }
}

TEST(TQorFont, KeepsGlyphsPerChoiceAtStableAddresses) {
    TQorFont font;
    const TGlyph* first = &font.Glyph(0xB0A1);
    // Copied before the loop, so later changes to the stored glyph would show.
    const TGlyph copy = *first;
    for (uint16_t code = 0xB0A2; code < 0xB0FF; ++code) {
        font.Glyph(code);
    }
    EXPECT_EQ(&font.Glyph(0xB0A1), first);
    EXPECT_EQ(first->Rows, copy.Rows);

    font.SetChoice(1);
    EXPECT_EQ(font.Choice(), 1);
    if (HasFonts(font)) {
        EXPECT_NE(font.Glyph(0xB0A1).Rows, copy.Rows) << "Gungseo draws its own 가";
    }
    font.SetChoice(7); // any choice but 0 is Gungseo
    EXPECT_EQ(font.Choice(), 1);
    font.SetChoice(0);
    // Going back to choice 0 must find the first glyph again, not draw it anew elsewhere.
    EXPECT_EQ(&font.Glyph(0xB0A1), first);
}
