/*
 * Supplies the game with keys and mouse buttons frame by frame, from a text script or from the
 * real devices while recording them, and ends unattended runs or takes their screenshots.
 * TInputScript and TInputRecorder each answer HeldAt, and the shared DevicesForFrame turns those
 * held sets into presses. Names, keys and the bits of a recorded set are tied together by one
 * number, the index into kNames. A recording is written in the same text form that
 * TInputScript::Parse reads.
 */
#include "app/Automation.h"

#include "gfx/PngWriter.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace {

// The names of the format, in the order a recording writes them: the 25 logical buttons by bit,
// then the display and test-play keys.
constexpr const char* kNames[] = {
    "Down",     "Left",    "Right",  "Up",     "Decision", "Cancel", "MouseLeft", "MouseRight",
    "ShiftKey", "CtrlKey", "Digit0", "Digit1", "Digit2",   "Digit3", "Digit4",    "Digit5",
    "Digit6",   "Digit7",  "Digit8", "Digit9", "Plus",     "Minus",  "Multiply",  "Divide",
    "Decimal",  "F4",      "F5",     "F9",     "F10",      "F12"};
// 25 buttons and 5 other keys make 30 names, so a set of them fits in a uint32_t with one bit
// each.
constexpr int kNameCount = static_cast<int>(std::size(kNames));
constexpr TKey kOtherKeys[] = {TKey::F4, TKey::F5, TKey::F9, TKey::F10, TKey::F12};
// This checks the count only; the order of kNames must still follow TButton and then kOtherKeys.
static_assert(kNameCount == kButtonCount + static_cast<int>(std::size(kOtherKeys)));

// The key that stands for name n. Each logical button is held through its first default key,
// so it goes through the same mapping as a real key; None for the mouse buttons.
TKey KeyOfName(int n) {
    // Indexes past the buttons continue into kOtherKeys: 25 is F4 and 29 is F12.
    if (n >= kButtonCount) {
        return kOtherKeys[n - kButtonCount];
    }
    const auto button = static_cast<TButton>(n);
    // Relies on the digits having consecutive values in both enums, so button Digit3 becomes key
    // Digit0 plus 3.
    if (button >= TButton::Digit0 && button <= TButton::Digit9) {
        // Through the main keyboard: keypad 0 would also be Cancel.
        return static_cast<TKey>(static_cast<int>(TKey::Digit0) +
                                 (n - static_cast<int>(TButton::Digit0)));
    }
    switch (button) {
    case TButton::ShiftKey:
        return TKey::Shift;
    case TButton::CtrlKey:
        return TKey::Ctrl;
    case TButton::MouseLeft:
    case TButton::MouseRight:
        return TKey::None;
    default:
        return TMultiInput::DefaultKeyMap()[n][0];
    }
}

// The match is exact, including case; -1 means the name is unknown.
int NameIndex(std::string_view name) {
    for (int n = 0; n < kNameCount; ++n) {
        if (name == kNames[n]) {
            return n;
        }
    }
    return -1;
}

// The mouse buttons are flags of their own and must be caught first, because KeyOfName has no key
// for them.
void Hold(TDeviceState& state, int n) {
    if (n == static_cast<int>(TButton::MouseLeft)) {
        state.MouseLeft = true;
    } else if (n == static_cast<int>(TButton::MouseRight)) {
        state.MouseRight = true;
    } else {
        state.Held.set(KeyIndex(KeyOfName(n)));
    }
}

// What a recording makes of the real devices: the buttons and keys of the format that are
// held, or were pressed since the last read, as the input object reads them.
uint32_t NamesOf(const TMultiInput& input, TDeviceState raw) {
    raw.Held |= raw.PressedSince;
    uint32_t set = input.ButtonsOf(raw);
    for (size_t k = 0; k < std::size(kOtherKeys); ++k) {
        if (raw.Held[KeyIndex(kOtherKeys[k])]) {
            // F9 is entry 2 of kOtherKeys, so it sets bit 27.
            set |= uint32_t{1} << (kButtonCount + static_cast<int>(k));
        }
    }
    return set;
}

TDeviceState StateOf(uint32_t set) {
    TDeviceState state;
    for (int n = 0; n < kNameCount; ++n) {
        if (set & (uint32_t{1} << n)) {
            Hold(state, n);
        }
    }
    return state;
}

// At most 18 digits, so stoull cannot overflow. Frame 0 is refused, since DevicesForFrame starts
// counting at 1.
bool ParseFrame(const std::string& text, uint64_t& value) {
    if (text.empty() || text.size() > 18 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    value = std::stoull(text);
    return value >= 1;
}

} // namespace

// Ten digits are enough for 4294967295, but also for numbers above it, hence the second check on
// the value.
std::optional<uint32_t> ParseSeed(const std::string& text) {
    if (text.empty() || text.size() > 10 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const uint64_t value = std::stoull(text);
    if (value > 0xFFFFFFFFu) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

// Entries may overlap and come in any order, because HeldAt merges those that cover a frame.
TInputScript TInputScript::Parse(const std::string& text, const std::string& fileName) {
    TInputScript script;
    std::istringstream lines(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(lines, line)) {
        ++lineNo;
        // Only a comment of exactly two words counts: "# seed 42" sets the seed, "# seed 42 x"
        // does not. A later seed comment replaces an earlier one, and one with an unusable number
        // clears it.
        if (const size_t hash = line.find('#'); hash != std::string::npos) {
            std::istringstream comment(line.substr(hash + 1));
            std::string word, number, rest;
            if (comment >> word >> number && word == "seed" && !(comment >> rest)) {
                script.FSeed = ParseSeed(number);
            }
            line.erase(hash);
        }
        std::istringstream words(line);
        std::string range;
        if (!(words >> range)) {
            continue;
        }
        // Throws, so the code after each call can rely on the check having passed.
        auto fail = [&](const std::string& why) {
            throw std::runtime_error(fileName + ":" + std::to_string(lineNo) + ": " + why);
        };
        TEntry entry;
        // Split at the first dash: "5-" fails on its empty end, and "1-2-3" fails because "2-3" is
        // not a number.
        const size_t dash = range.find('-');
        if (dash == std::string::npos) {
            if (!ParseFrame(range, entry.First)) {
                fail("bad frame number '" + range + "'");
            }
            entry.Last = entry.First;
        } else if (!ParseFrame(range.substr(0, dash), entry.First) ||
                   !ParseFrame(range.substr(dash + 1), entry.Last) || entry.Last < entry.First) {
            fail("bad frame range '" + range + "'");
        }
        std::string name;
        bool any = false;
        while (words >> name) {
            const int n = NameIndex(name);
            if (n < 0) {
                fail("unknown button '" + name + "'");
            }
            any = true;
            Hold(entry.Held, n);
        }
        if (!any) {
            fail("no button after '" + range + "'");
        }
        script.FEntries.push_back(entry);
    }
    return script;
}

// Read as binary, so a carriage return at a line's end reaches Parse, where word extraction skips
// it as white space.
TInputScript TInputScript::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read input script " + path);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path);
}

// Both ends of a range are included, and the entries covering the frame are added together.
TDeviceState TInputScript::HeldAt(uint64_t frame) {
    TDeviceState state;
    for (const TEntry& e : FEntries) {
        if (frame >= e.First && frame <= e.Last) {
            state.Held |= e.Held.Held;
            state.MouseLeft |= e.Held.MouseLeft;
            state.MouseRight |= e.Held.MouseRight;
        }
    }
    return state;
}

// Walks every frame since the last call. From frame 10 to 13 it asks for 11, 12 and 13; a key held
// only on 12 is reported as pressed but not as held.
void TFrameDevices::DevicesForFrame(uint64_t frame, TDeviceState& state, TKeySet& keyDowns) {
    // Frames nobody read still count: a key held only then was pressed, as on a keyboard.
    if (frame > FLastFrame + 1000) {
        FLastFrame = frame - 1000;
    }
    TDeviceState held;
    for (uint64_t f = FLastFrame + 1; f <= frame; ++f) {
        held = HeldAt(f);
        const TKeySet downs = held.Held & ~FPrevious;
        state.PressedSince |= downs;
        keyDowns |= downs;
        FPrevious = held.Held;
    }
    // When the same frame is asked for again the loop does not run and held is empty, so the
    // answer must come from FCurrent.
    if (frame > FLastFrame) {
        FLastFrame = frame;
        FCurrent = held;
    }
    state.Held = FCurrent.Held;
    state.MouseLeft = FCurrent.MouseLeft;
    state.MouseRight = FCurrent.MouseRight;
    state.PadAvailable = false;
}

TInputRecorder::TInputRecorder(TVantorDraw& draw, const std::string& path,
                               const std::string& gameName, uint32_t seed)
    : FPlatform(draw.Platform()), FInput(draw), FPath(path),
      FOut(path, std::ios::binary | std::ios::trunc) {
    // Line by line and flushed, so that a run that crashes still leaves what led up to it.
    FOut << "# orv-player input recording; replay: orv-player --headless --input FILE --seed FILE\n"
         << "# game " << gameName << "\n"
         << "# seed " << seed << "\n";
    // Flushing before the test makes a failed write show up here, not just a failed open.
    FOut.flush();
    if (!FOut) {
        throw std::runtime_error("cannot write the recording " + path);
    }
}

TInputRecorder::~TInputRecorder() {
    Finish();
}

// Clearing the set after writing makes a second call, such as the destructor's, write nothing.
void TInputRecorder::Finish() {
    WriteRange();
    FSet = 0;
}

// Frames with nothing held get no line. Left and Decision held from 10 to 14 give "10-14 Left
// Decision".
void TInputRecorder::WriteRange() {
    if (FSet == 0 || !FOut.is_open()) {
        return;
    }
    FOut << FFirst;
    if (FLast != FFirst) {
        FOut << '-' << FLast;
    }
    for (int n = 0; n < kNameCount; ++n) {
        if (FSet & (uint32_t{1} << n)) {
            FOut << ' ' << kNames[n];
        }
    }
    FOut << '\n';
    FOut.flush();
}

// Extends the open entry while the set stays the same and the frames are consecutive; otherwise it
// writes the entry, using the old FLast, and opens a new one. The game gets the state rebuilt from
// the set, not the raw one, so that play and replay see the same input.
TDeviceState TInputRecorder::HeldAt(uint64_t frame) {
    TDeviceState raw;
    FPlatform.ReadDevices(raw);
    // While the window is not active the game reads no input, and neither may the replay.
    const uint32_t set = FPlatform.IsActive() ? NamesOf(FInput, raw) : 0;
    if (set != FSet || frame != FLast + 1) {
        WriteRange();
        FSet = set;
        FFirst = frame;
    }
    FLast = frame;
    return StateOf(set);
}

TAutomation::TAutomation(TVantorDraw& draw, std::optional<uint64_t> frames,
                         std::vector<std::pair<uint64_t, std::string>> screenshots)
    : FDraw(draw), FFrames(frames), FScreenshots(std::move(screenshots)) {}

// Screenshots come before the end test, so one asked for on the final frame is still written.
void TAutomation::OnFrame(uint64_t frame) {
    for (const auto& [at, path] : FScreenshots) {
        if (at == frame) {
            SaveBoardPng(FDraw.Board(), path);
        }
    }
    if (FFrames && frame >= *FFrames) {
        throw EVantorDrawAbort{};
    }
}
