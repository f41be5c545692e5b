#include "app/Automation.h"

#include "engine/MultiInput.h"
#include "gfx/PngWriter.h"

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace {

// Each logical button is held through its first default key, so it goes through the same
// mapping as a real key.
const std::map<std::string, TKey, std::less<>>& NamedKeys() {
    static const std::map<std::string, TKey, std::less<>> keys = [] {
        std::map<std::string, TKey, std::less<>> m;
        const char* names[kButtonCount] = {
            "Down",       "Left",     "Right",   "Up",     "Decision", "Cancel", "MouseLeft",
            "MouseRight", "ShiftKey", "CtrlKey", "Digit0", "Digit1",   "Digit2", "Digit3",
            "Digit4",     "Digit5",   "Digit6",  "Digit7", "Digit8",   "Digit9", "Plus",
            "Minus",      "Multiply", "Divide",  "Decimal"};
        const auto& map = TMultiInput::DefaultKeyMap();
        for (int b = 0; b < kButtonCount; ++b) {
            m[names[b]] = map[b][0];
        }
        // Digits through the main keyboard: keypad 0 would also be Cancel.
        for (int n = 0; n < 10; ++n) {
            m[std::string("Digit") + static_cast<char>('0' + n)] =
                static_cast<TKey>(static_cast<int>(TKey::Digit0) + n);
        }
        m["ShiftKey"] = TKey::Shift;
        m["CtrlKey"] = TKey::Ctrl;
        m["MouseLeft"] = TKey::None;
        m["MouseRight"] = TKey::None;
        m["F4"] = TKey::F4;
        m["F5"] = TKey::F5;
        m["F9"] = TKey::F9;
        m["F10"] = TKey::F10;
        m["F12"] = TKey::F12;
        return m;
    }();
    return keys;
}

bool ParseFrame(const std::string& text, uint64_t& value) {
    if (text.empty() || text.size() > 18 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    value = std::stoull(text);
    return value >= 1;
}

} // namespace

TInputScript TInputScript::Parse(const std::string& text, const std::string& fileName) {
    TInputScript script;
    std::istringstream lines(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(lines, line)) {
        ++lineNo;
        if (const size_t hash = line.find('#'); hash != std::string::npos) {
            line.erase(hash);
        }
        std::istringstream words(line);
        std::string range;
        if (!(words >> range)) {
            continue;
        }
        auto fail = [&](const std::string& why) {
            throw std::runtime_error(fileName + ":" + std::to_string(lineNo) + ": " + why);
        };
        TEntry entry;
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
            const auto it = NamedKeys().find(name);
            if (it == NamedKeys().end()) {
                fail("unknown button '" + name + "'");
            }
            any = true;
            if (name == "MouseLeft") {
                entry.Held.MouseLeft = true;
            } else if (name == "MouseRight") {
                entry.Held.MouseRight = true;
            } else {
                entry.Held.Held.set(KeyIndex(it->second));
            }
        }
        if (!any) {
            fail("no button after '" + range + "'");
        }
        script.FEntries.push_back(entry);
    }
    return script;
}

TInputScript TInputScript::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read input script " + path);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path);
}

TDeviceState TInputScript::HeldAt(uint64_t frame) const {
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

void TInputScript::DevicesForFrame(uint64_t frame, TDeviceState& state, TKeySet& keyDowns) {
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
    if (frame > FLastFrame) {
        FLastFrame = frame;
        FCurrent = held;
    }
    state.Held = FCurrent.Held;
    state.MouseLeft = FCurrent.MouseLeft;
    state.MouseRight = FCurrent.MouseRight;
    state.PadAvailable = false;
}

TAutomation::TAutomation(TVantorDraw& draw, std::optional<uint64_t> frames,
                         std::vector<std::pair<uint64_t, std::string>> screenshots)
    : FDraw(draw), FFrames(frames), FScreenshots(std::move(screenshots)) {}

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
