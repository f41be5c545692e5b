/*
 * Types message text into a window piece by piece over the frames, then waits for a key, a choice
 * or a number. Open or OpenBattleLine places the window and empties the page, so lines and input
 * settings have to be given after them. Update, called once a frame, lets TypeCodes obey the
 * inline codes at the typing position and TypePiece draw the next glyphs; FinishPage then ends the
 * typing and UpdateInput reads the keys. FLine, FCharIndex and FPenX hold the typing position
 * these steps share, and FWait counts the frames before the next one.
 */
#include "ui/MessageWindow.h"

#include "base/Helpers.h"
#include "engine/MultiInput.h"
#include "ui/GR_System.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace {

constexpr int kWindowWidth = 320;
constexpr int kWindowHeight = 80;
constexpr int kBattleLineHeight = 32;
constexpr int kMaxNumberDigits = 9; // the value must fit a 32-bit variable
// Typing stops at these pen positions (pieces beyond are skipped, not wrapped).
constexpr int kPenLimit = 298;
constexpr int kPenLimitWithFace = 226;

uint8_t At(std::string_view s, size_t i) {
    return static_cast<uint8_t>(s[i]);
}

bool IsLeadByte(uint8_t b) {
    return b >= 0x81 && b <= 0xFE;
}

// A trail byte can equal an ASCII letter but not a backslash, a bracket, "$" or a digit, so a
// search for "]" cannot hit the second half of a character.
bool IsTrailByte(uint8_t b) {
    return (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A) || (b >= 0x81 && b <= 0xFE);
}

uint8_t UpperAscii(uint8_t b) {
    return b >= 'a' && b <= 'z' ? static_cast<uint8_t>(b - 'a' + 'A') : b;
}

// Bytes of the character at pos: 2 for a lead byte with its trail byte, else 1 (a stray or
// truncated lead byte stands alone).
size_t CharLength(std::string_view s, size_t pos) {
    return IsLeadByte(At(s, pos)) && pos + 1 < s.size() && IsTrailByte(At(s, pos + 1)) ? 2 : 1;
}

// The longest prefix that reads as a 32-bit decimal integer; -1 when none does.
int32_t ParseLeadingInteger(std::string_view s) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    int64_t magnitude = 0;
    // Keeps the last value that still fitted: "12a" gives 12, "x" gives -1 and "99999999999" gives
    // 999999999.
    int32_t result = -1;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (s[i] - '0');
        const int64_t value = negative ? -magnitude : magnitude;
        if (value > std::numeric_limits<int32_t>::max() ||
            value < std::numeric_limits<int32_t>::min()) {
            break;
        }
        result = static_cast<int32_t>(value);
    }
    return result;
}

// The "[n]" after a code letter, pos at the byte after the letter: the number up to the next
// "]" (or the end), pos moved past it. Without "[" the value is -1 and pos stays.
int32_t ReadBracket(std::string_view s, size_t& pos) {
    if (pos >= s.size() || s[pos] != '[') {
        return -1;
    }
    const size_t close = s.find(']', pos + 1);
    const size_t end = close == std::string_view::npos ? s.size() : close;
    // For "\V[12]" pos is 2 and close is 5, so the two bytes from 3 on are parsed and pos goes on
    // to 6.
    const int32_t value = ParseLeadingInteger(s.substr(pos + 1, end - pos - 1));
    pos = close == std::string_view::npos ? s.size() : close + 1;
    return value;
}

// One substitution pass: "\X[n]" (X the letter, either case) becomes replace(n), and with
// narrowSpaces "\_" the narrow space; "\\" stays whole so that its second backslash starts no
// code.
template <class F>
std::string ReplaceCode(std::string_view text, char letter, bool narrowSpaces, F&& replace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (At(text, i) == '\\' && i + 1 < text.size()) {
            const uint8_t code = At(text, i + 1);
            if (UpperAscii(code) == static_cast<uint8_t>(letter)) {
                size_t pos = i + 2;
                const int32_t n = ReadBracket(text, pos);
                out += replace(n);
                i = pos;
                continue;
            }
            if (code == '\\') {
                out.append(text.substr(i, 2));
                i += 2;
                continue;
            }
            if (narrowSpaces && code == '_') {
                out += kNarrowSpace;
                i += 2;
                continue;
            }
            // Only the backslash of an unrelated code is copied here; what follows goes through
            // the loop as text, which leaves the code intact for the next pass or for TypeCodes.
            out += '\\';
            ++i;
            continue;
        }
        const size_t length = CharLength(text, i);
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

} // namespace

std::string TQorMessagePool::Pop() {
    if (FLines.empty()) {
        return {};
    }
    // Moved out before pop_front destroys the element.
    std::string line = std::move(FLines.front());
    FLines.pop_front();
    return line;
}

TQorMessageWindow::TQorMessageWindow(TWindowContext& context, TMessageSettings& system,
                                     TMessageParty& party, bool testPlay)
    : TQorWindow(context), FSystem(system), FParty(party), FTestPlay(testPlay),
      FGoldWindow(context) {}

void TQorMessageWindow::Open() {
    SetColumns(1);
    if (FSystem.Scene() != 0) {
        FPosition = 0;
        Setup(0, 0, kWindowWidth, kWindowHeight, false);
    } else {
        // A stored position outside 0..2 would put the window off the screen.
        FPosition = Clamp(FSystem.MessagePosition(), 0, 2);
        if (FSystem.MessageAutoPosition()) {
            const int y = FParty.ScreenY();
            // A middle window gives way to the party: at y 119 it goes to the bottom, at 120 to
            // the top. For a top or bottom one, y up to 112 forces the bottom, y above 151 the
            // top, and 113 to 151 keeps the stored place.
            if (FPosition == 1) {
                FPosition = y >= 120 ? 0 : 2;
            } else if (y <= 112) {
                FPosition = 2;
            } else if (y > 151) {
                FPosition = 0;
            }
        }
        // FIsOpen is read before it is set: the first page animates, and later ones do not until
        // Release or ForgetOpen clears the flag.
        Setup(0, kWindowHeight * FPosition, kWindowWidth, kWindowHeight, !FIsOpen);
        FIsOpen = true;
        if (FSystem.MessageTransparent() == 1) {
            FSheet.FillRect(FSheet.BoundsRect(), 0);
            FCleanSheet.FillRect(FCleanSheet.BoundsRect(), 0);
        }
    }
    ClearPage();
}

void TQorMessageWindow::OpenBattleLine() {
    SetColumns(1);
    FPosition = 0;
    Setup(0, 0, kWindowWidth, kBattleLineHeight, false);
    ClearPage();
}

// Runs after Setup, as the item width comes from FWidth: 320 - 28 = 292, a margin of 14 on both
// sides. FPosition, FIsOpen and the gold window outlive the page.
void TQorMessageWindow::ClearPage() {
    FLines.clear();
    FColumns = 1;
    FItemCount = 0;
    FMarginX = 14;
    FItemWidth = FWidth - 28;
    FLine = 0;
    FCharIndex = 0;
    FPenX = 0;
    FColor = 0;
    FSpeed = 1;
    FWait = 0;
    FWaitKey = false;
    FNoWaitClose = false;
    FChoiceCount = 0;
    FChoiceCancel = 0;
    FChoiceResult = nullptr;
    FGoldCheck = false;
    FGoldPrice = 0;
    FNumberDigits = 0;
    FNumberValue = 0;
    FNumberVariable = 0;
}

void TQorMessageWindow::SetNumberInput(int digits, int variable) {
    // The limit also keeps the place value in UpdateInput within an int: it reaches 100000000 at
    // most.
    FNumberDigits = Clamp(digits, 0, kMaxNumberDigits);
    FNumberVariable = variable;
    FNumberValue = 0;
}

std::string TQorMessageWindow::Substitute(std::string_view text) {
    // Variables first, so "\N[\V[k]]" names the actor whose number is in variable k.
    const std::string withValues = ReplaceCode(
        text, 'V', true, [this](int32_t n) { return std::to_string(FSystem.GetVariable(n)); });
    // A name is inserted without another scan, so codes inside it are left to TypeCodes. For an
    // empty party the leader is 0 and n, also 0, is passed on.
    return ReplaceCode(withValues, 'N', false, [this](int32_t n) {
        const int leader = n == 0 ? FParty.LeaderId() : 0;
        return FParty.ActorName(leader != 0 ? leader : n);
    });
}

void TQorMessageWindow::AddLine(std::string_view text) {
    if (LineCount() >= kMaxLines) {
        return;
    }
    // The gold window appears as soon as the line is added, before any typing. The code stays in
    // the line, and ShowGold returns early if the window is still up when typing reaches it.
    if (FLines.empty() && text.starts_with("\\$")) {
        ShowGold();
    }
    FLines.push_back(Substitute(text));
}

void TQorMessageWindow::AddChoiceLine(std::string_view text) {
    // Checked here as well as in AddLine, so that a dropped line is not counted as a choice.
    if (LineCount() >= kMaxLines) {
        return;
    }
    if (FChoiceCount == 0) {
        // Taken before the line is added, and only for the first choice: after two text lines it
        // is 40, the height at which TypePiece draws the third line. Plain lines therefore have to
        // come before the choices.
        FMarginY = 16 * LineCount() + 8;
    }
    std::string line = "  ";
    line += text;
    AddLine(line);
    ++FChoiceCount;
    FItemCount = FChoiceCount; // the cursor moves over the choices
}

void TQorMessageWindow::ShowGold() {
    if (FSystem.Scene() != 0) {
        return;
    }
    if (FGoldWindow.Exists() && FGoldWindow.CloseStage() == 0) {
        return; // already shown
    }
    // Closed in this same frame (a page that ends where the next begins): show it again at once.
    const bool released = FGoldWindow.CloseStage() == 1;
    if (released) {
        FGoldWindow.Release();
    }
    // Sits at the right edge (232 + 88 = 320) and clear of the message: at the bottom (208 + 32 =
    // 240) when the message is at the top, else at the top.
    FGoldWindow.SetupAndRefresh(232, FPosition == 0 ? 208 : 0, 88, 32, !released);
}

int TQorMessageWindow::TextLeft() const {
    return FSystem.FaceVisible() && FSystem.FaceRight() == 0 ? 80 : 8;
}

bool TQorMessageWindow::TypeCodes(bool& fast) {
    const std::string& line = FLines[static_cast<size_t>(FLine)];
    // A lone backslash at the end of the line fails this test and is typed as text.
    while (static_cast<size_t>(FCharIndex) + 1 < line.size() && line[FCharIndex] == '\\') {
        const uint8_t code = At(line, FCharIndex + 1);
        size_t pos = static_cast<size_t>(FCharIndex) + 2;
        switch (UpperAscii(code)) {
        case 'C': {
            const int32_t n = ReadBracket(line, pos);
            // A missing number reads as -1 and, like any other number outside the range, leaves
            // the colour as it was.
            if (n >= 0 && n < kTextColorCount) {
                FColor = n;
            }
            FCharIndex = static_cast<int>(pos);
            continue;
        }
        case 'S':
            // Without a number the -1 is raised to 1, the fastest speed. Like the colour code,
            // this one costs no time: the loop goes on in the same frame.
            FSpeed = std::clamp(ReadBracket(line, pos), 1, 20);
            FCharIndex = static_cast<int>(pos);
            continue;
        case '\\':
            ++FCharIndex; // the second backslash is typed as a character
            // Returning at once matters: another turn of the loop would take the second backslash
            // for the start of a code.
            return true;
        case '!':
            FWaitKey = true;
            break;
        case '$':
            ShowGold();
            break;
        case '.':
            if (!fast) {
                FWait = 15;
            }
            break;
        case '|':
            if (!fast) {
                FWait = 60;
            }
            break;
        case '<':
            // Cleared before the test below, so this code itself already ends the frame. The flag
            // belongs to Update, so "\>" also speeds up the pieces typed after it.
            fast = false;
            break;
        case '>':
            fast = true;
            break;
        case '^':
            FNoWaitClose = true;
            break;
        default:
            break; // no effect
        }
        if (FWaitKey) {
            FFrameCount = 0; // the "next" marker starts its blink shown
        }
        // A double-byte character after the backslash is skipped whole, not split.
        FCharIndex += 1 + static_cast<int>(CharLength(line, static_cast<size_t>(FCharIndex) + 1));
        if (!fast) {
            // The longer wait wins: at speed 5 a plain code costs 4 more frames, while "\." keeps
            // its 15.
            FWait = std::max(FWait, FSpeed - 1);
            return false;
        }
    }
    return true;
}

void TQorMessageWindow::TypePiece(size_t& pieceLength) {
    const std::string& line = FLines[static_cast<size_t>(FLine)];
    const auto i = static_cast<size_t>(FCharIndex);
    const uint8_t first = At(line, i);
    size_t length = 1;
    if (IsLeadByte(first)) {
        length = CharLength(line, i);
    } else if (i + 1 < line.size()) {
        const uint8_t second = At(line, i + 1);
        // A pair must not swallow half a character, a code or the start of a "$" glyph. At speed 1
        // "ab" is typed together, but the "a" of "a\" or "a$" goes alone.
        const bool single = IsLeadByte(second) || second == '\\' || (second == '$' && first != '$');
        length = single ? 1 : 2;
        // "$X" and "$$" are one glyph; other pairs are split when typing slower than 1.
        if (length == 2 && FSpeed > 1 && first != '$') {
            length = 1;
        }
    }
    const std::string_view piece = std::string_view(line).substr(i, length);
    // The index and the pen move on even when drawing is skipped, so typing still gets to the end
    // of the line and on to the next.
    if (FPenX <= (FSystem.FaceVisible() ? kPenLimitWithFace : kPenLimit)) {
        DrawText(FPenX + TextLeft(), 16 * FLine + 8, piece, FColor, true);
    }
    // Six pixels a byte: a double-byte character or "$X" moves the pen by 12, "$$" by 6, and a
    // narrow space counts 3 instead of 6.
    int advance = 6 * static_cast<int>(length);
    if (piece == "$$") {
        advance -= 6;
    }
    advance -= 3 * static_cast<int>(std::count(piece.begin(), piece.end(), kNarrowSpace));
    FCharIndex += static_cast<int>(length);
    FPenX += advance;
    pieceLength = length;
}

void TQorMessageWindow::FinishPage() {
    FFrameCount = 0;
    if (FChoiceCount > 0) {
        if (FSystem.FaceVisible()) {
            // Beside a face the choices shrink to 320 - 100 = 220 pixels, starting at 86 when the
            // face is on the left.
            FItemWidth = FWidth - 100;
            FMarginX = FSystem.FaceRight() != 0 ? 14 : 86;
        }
        SetMovable(true);
    }
    // The next Update only counts this down, so keys are first read in the one after it.
    FWait = 1;
}

void TQorMessageWindow::Update() {
    if (!Exists()) {
        return;
    }
    TQorWindow::Update();
    FGoldWindow.Update();
    // Exists is asked again because the base update ran in between. Typing and keys also wait
    // until the opening has reached its last stage.
    if (!Exists() || FOpenStage != 8) {
        return;
    }
    if (FWait > 0) {
        --FWait;
        return;
    }
    if (FWaitKey) {
        if (!FInput.IsPressed(TButton::Decision) && !FInput.IsPressed(TButton::Cancel)) {
            return;
        }
        FWaitKey = false;
    }
    const auto shiftSkip = [this] { return FTestPlay && FInput.IsHeld(TButton::ShiftKey); };
    bool fast = shiftSkip();
    while (FLine < LineCount()) {
        if (FCharIndex == 0) {
            // Taken afresh at the start of a line, so "\>" does not outlast the line it stands in.
            fast = shiftSkip();
        }
        if (!TypeCodes(fast)) {
            return;
        }
        const std::string& line = FLines[static_cast<size_t>(FLine)];
        size_t pieceLength = 0;
        // Codes may have used up the line, or it may be empty; nothing is typed then, but the line
        // still ends below.
        if (static_cast<size_t>(FCharIndex) < line.size()) {
            TypePiece(pieceLength);
        }
        if (static_cast<size_t>(FCharIndex) >= line.size()) {
            ++FLine;
            FCharIndex = 0;
            FPenX = 0;
        }
        if (FLine >= LineCount()) {
            FinishPage();
            return;
        }
        if (fast) {
            continue;
        }
        if (FSpeed >= 2) {
            // At speed 4 a single byte waits 2 frames and a double-byte character 4, so text keeps
            // an even pace. A longer wait set by a code is kept.
            FWait = std::max(FWait, static_cast<int>(pieceLength) * FSpeed / 2);
        }
        return;
    }
    UpdateInput();
}

void TQorMessageWindow::UpdateInput() {
    if (FNumberDigits > 0 && !FMovable) {
        const bool faceLeft = FSystem.FaceVisible() && FSystem.FaceRight() == 0;
        // One column per digit lets the cursor pick the digit to change. FMovable, set below,
        // marks this setup as done, so the keys are read from the next frame on.
        FColumns = FItemCount = FNumberDigits;
        FMarginX = faceLeft ? 92 : 20;
        FMarginY = 16 * LineCount() + 8;
        FItemWidth = 6;
        FColumnWidth = 12;
        SetMovable(true);
        return;
    }
    const bool decision = FInput.IsPressed(TButton::Decision);
    const bool cancel = FInput.IsPressed(TButton::Cancel);
    if (FChoiceCount == 0 && FNumberDigits == 0) {
        if (FNoWaitClose || decision || cancel) {
            Close();
        }
        return;
    }
    if (FChoiceCount > 0) {
        if (decision) {
            // Too little gold leaves the window open, so another choice can still be made.
            if (FGoldCheck && FCursor == 0 && FHost.Gold() < FGoldPrice) {
                FHost.PlaySystemSound(TSystemSound::Buzzer);
                return;
            }
            if (FChoiceResult == nullptr) {
                throw std::logic_error("GameWindows");
            }
            FHost.PlaySystemSound(TSystemSound::Decision);
            *FChoiceResult = static_cast<uint8_t>(FCursor);
            Close();
        } else if (cancel && FChoiceCancel > 0) {
            if (FChoiceResult == nullptr) {
                throw std::logic_error("GameWindows");
            }
            FHost.PlaySystemSound(TSystemSound::Cancel);
            *FChoiceResult = static_cast<uint8_t>(FChoiceCancel - 1);
            Close();
        }
        return;
    }
    int place = 1;
    // The cursor counts from the left: with 4 digits and the cursor on 1, place is 100.
    for (int i = FCursor + 1; i < FNumberDigits; ++i) {
        place *= 10;
    }
    const auto changeDigit = [&](int step) {
        const int digit = FNumberValue / place % 10;
        // Only this digit turns, without a carry: 190 with place 10 and step 1 becomes 100.
        FNumberValue += ((digit + step) % 10 - digit) * place;
        FHost.PlaySystemSound(TSystemSound::Cursor);
    };
    if (FInput.IsRepeat(TButton::Down)) {
        // Nine steps up are one step down modulo 10: 5 becomes 4 and 0 becomes 9, with no negative
        // remainder.
        changeDigit(9);
    }
    if (FInput.IsRepeat(TButton::Up)) {
        changeDigit(1);
    }
    if (decision) {
        FHost.PlaySystemSound(TSystemSound::Decision);
        // The variable is written only here; cancel has no effect on a number input.
        FSystem.SetVariable(FNumberVariable, FNumberValue);
        Close();
    }
}

void TQorMessageWindow::DrawNumber() {
    char digits[kMaxNumberDigits + 2];
    // Padded with zeros to the full width: 42 in four digits is "0042", one character for each
    // cell.
    std::snprintf(digits, sizeof digits, "%0*d", FNumberDigits, static_cast<int>(FNumberValue));
    // Typing is over by now, so FLine equals LineCount() and the digits stand at the FMarginY set
    // in UpdateInput.
    const int y = 16 * FLine + 8;
    for (int i = 0; i < FNumberDigits; ++i) {
        FTextSheet.FillRect(ItemTextRect(i), 0);
        FGraphic.DrawText(FTextSheet, 12 * i + FMarginX, y, 0, std::string_view(digits + i, 1));
    }
    // The cursor cell last: its neighbours' cells overlap its edges.
    for (int i = 0; i < FNumberDigits; ++i) {
        if (i != FCursor) {
            DrawItemCell(i, false);
        }
    }
    DrawItemCell(FCursor, true);
}

void TQorMessageWindow::Draw() {
    // The digits go into FTextSheet, so they are brought up to date before the base class draws
    // the window.
    if (Exists() && FNumberDigits > 0 && FMovable) {
        DrawNumber();
    }
    TQorWindow::Draw();
    if (Exists() && FOpenStage == 8 && FCloseStage == 0) {
        TVantorBoard& screen = FContext.Screen;
        if (FSystem.FaceVisible()) {
            const int x = FSystem.FaceRight() != 0 ? FX + 256 : FX + 16;
            TVantorSheet& face = FSystem.FaceSheet();
            screen.DrawSheet(x, FY + 16, TRect::Bounds(0, 0, face.Width(), face.Height()), face);
        }
        // The marker shows for 20 frames and hides for 20, and appears only when a key is really
        // awaited.
        if (FChoiceCount == 0 && FNumberDigits == 0 && FFrameCount / 20 % 2 == 0 &&
            (TypingDone() || FWaitKey) && !FNoWaitClose) {
            FGraphic.DrawDownArrow(screen, FX + FWidth / 2 - 8, FY + FHeight - 8);
        }
    }
    FGoldWindow.Draw();
}

void TQorMessageWindow::Close() {
    FGoldWindow.Close();
    if (FSystem.Scene() == 2) {
        Release(); // battle lines go at once
        return;
    }
    TQorWindow::Close();
}

void TQorMessageWindow::Release() {
    FLines.clear();
    FGoldWindow.Release();
    FIsOpen = false;
    TQorWindow::Release();
}
