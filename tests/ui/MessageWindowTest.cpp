#include "ui/MessageWindow.h"

#include "data/DataBaseObj.h"
#include "engine/AssetLookup.h"
#include "engine/MultiInput.h"
#include "game/LGD_System.h"
#include "gfx/VantorDraw.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/Bmp8.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Only the sounds matter here: "sound NAME" per sound played.
class TSoundLog final : public TSystemAudio {
public:
    std::vector<std::string> Sounds;

    void PlayMusic(const std::string&) override {}
    void StopMusic() override {}
    void FadeInMusic(int) override {}
    void FadeOutMusic(int) override {}
    void SetMusicVolume(int) override {}
    void SetMusicTempo(int) override {}
    void SetMusicBalance(int) override {}
    void PlaySound(const std::string& file, int, int, int) override {
        Sounds.push_back(std::filesystem::path(file).filename().string());
    }
    void ReserveSound(const std::string&) override {}
    void ReleaseSound(const std::string&) override {}

    std::vector<std::string> Take() { return std::exchange(Sounds, {}); }
};

class TFakeParty final : public TMessageParty {
public:
    std::map<int, std::string> Names;
    int Leader = 0;
    int Y = 0;

    std::string ActorName(int actorId) override {
        const auto it = Names.find(actorId);
        return it == Names.end() ? "" : it->second;
    }
    int LeaderId() override { return Leader; }
    int ScreenY() override { return Y; }
};

constexpr int kTextIndex = 100; // text colour k paints index 100 + k
constexpr int kFaceIndex = 77;

// A window skin: background 1, frame 2, cursor 3, text colour k painting 100 + k, no shadow.
std::vector<uint8_t> Skin() {
    std::vector<uint8_t> p(160 * 80, 0);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 128; ++x) {
            p[y * 160 + x] = x < 32 ? 1 : x < 64 ? 2 : 3;
        }
    }
    for (int k = 0; k < 20; ++k) {
        const int cx = 16 * (k % 10), cy = 48 + 16 * (k / 10);
        for (int i = 0; i < 12; ++i) {
            for (int j = 0; j < 12; ++j) {
                p[(cy + 4 + i) * 160 + cx + 2 + j] = static_cast<uint8_t>(kTextIndex + k);
            }
        }
    }
    return p;
}

// Leftmost and rightmost columns holding text of any colour in rows top..bottom - 1 of the
// sheet; nullopt when there is none.
std::optional<std::pair<int, int>> InkColumns(const TVantorSheet& sheet, int top, int bottom) {
    std::optional<std::pair<int, int>> ink;
    for (int y = std::max(top, 0); y < std::min(bottom, sheet.Height()); ++y) {
        for (int x = 0; x < sheet.Width(); ++x) {
            const uint8_t index = sheet.Row(y)[x];
            if (index >= kTextIndex && index < kTextIndex + 20) {
                ink = ink ? std::pair{std::min(ink->first, x), std::max(ink->second, x)}
                          : std::pair{x, x};
            }
        }
    }
    return ink;
}

struct TMessageRig {
    TTempDir dir;
    THeadlessPlatform platform;
    TVantorDraw draw{platform};
    TMultiInput input{draw};
    TQorDataBase database;
    TAssetLookup assets{dir.Str(), dir.Str() + "rtp/"};
    TSoundLog audio;
    TQorgSystem system{database, assets, draw, audio};
    TFakeParty party;
    TWindowContext context{system.SystemGraphic(), input, draw.Board(), system.WindowHost()};
    TQorMessageWindow window;
    int32_t gold = 0;

    explicit TMessageRig(bool testPlay = false)
        : window(context, system.MessageSettings(), party, testPlay) {
        dir.Write("System/Skin.bmp", Bmp8(160, 80, Skin()));
        std::vector<uint8_t> faces(192 * 192, 0);
        for (int y = 0; y < 48; ++y) {
            std::fill_n(faces.begin() + y * 192, 48, uint8_t{kFaceIndex});
        }
        dir.Write("FaceSet/Face.bmp", Bmp8(192, 192, faces));
        TQorSystem& base = database.System();
        base.SystemName = "Skin";
        base.CursorSound.Name = "Cursor";
        base.DecisionSound.Name = "Decision";
        base.CancelSound.Name = "Cancel";
        base.BuzzerSound.Name = "Buzzer";
        system.Reset();
        system.SetGoldSource([this] { return gold; });
    }

    // One frame as the main loop runs it: the input snapshot, then the window.
    void Frame(int count = 1) {
        for (int i = 0; i < count; ++i) {
            input.Poll();
            window.Update();
            // Keys pressed for one frame are let go before the next.
            for (TKey key : FPressed) {
                platform.Devices().Held.reset(KeyIndex(key));
            }
            FPressed.clear();
        }
    }
    // Held during the next frame only.
    void Press(TKey key) {
        platform.Devices().Held.set(KeyIndex(key));
        platform.Devices().PressedSince.set(KeyIndex(key));
        FPressed.push_back(key);
    }
    void Hold(TKey key) { platform.Devices().Held.set(KeyIndex(key)); }

    // A page that is ready at once: outside the field there is no opening animation.
    void OpenReady(std::initializer_list<std::string_view> lines, uint8_t scene = 1) {
        system.Scene = scene;
        window.Open();
        for (std::string_view line : lines) {
            window.AddLine(line);
        }
    }
    // Frames until typing is done (at most limit).
    int FramesToType(int limit = 200) {
        int frames = 0;
        while (!window.TypingDone() && frames < limit) {
            Frame();
            ++frames;
        }
        return frames;
    }

private:
    std::vector<TKey> FPressed;
};

} // namespace

TEST(TQorMessagePool, HandsOutLinesInTheOrderPushed) {
    TQorMessagePool pool;
    for (const char* line : {"Level up!", "", "Found a potion."}) {
        pool.Push(line);
    }
    EXPECT_EQ(pool.Count(), 3);
    EXPECT_EQ(pool.Pop(), "Level up!");
    EXPECT_EQ(pool.Pop(), "");
    EXPECT_EQ(pool.Pop(), "Found a potion.");
    EXPECT_EQ(pool.Count(), 0);
    EXPECT_EQ(pool.Pop(), ""); // empty: a page end, never a read past the list
    pool.Push("x");
    pool.Clear();
    EXPECT_EQ(pool.Count(), 0);
}

TEST(TQorMessageWindow, AddLineReplacesVariablesNamesAndNarrowSpaces) {
    TMessageRig rig;
    rig.system.SetVariable(1, 42);
    rig.system.SetVariable(2, 3);
    rig.system.SetVariable(3, -7);
    rig.party.Names = {{1, "Alex"}, {3, "Bea"}, {0, "Nobody"}};
    const struct {
        const char* text;
        int leader;
        const char* line;
    } cases[] = {
        {R"(\V[1] gold)", 1, "42 gold"},
        {R"(\v[2])", 1, "3"},
        {R"(\V[3])", 1, "-7"},
        {R"(\V[99])", 1, "0"},
        {R"(\V)", 1, "0"},             // no bracket: variable -1
        {R"(\V[1)", 1, "42"},          // unterminated bracket: up to the end
        {R"(\V[2x5])", 1, "3"},        // the longest prefix that reads as a number
        {R"(\V[abc]!)", 1, "0!"},      // none reads: -1
        {R"(\\V[1])", 1, R"(\\V[1])"}, // an escaped backslash starts no code
        {R"(a\_b)", 1,
         "a\x01"
         "b"},
        {R"(\N[3] waves)", 1, "Bea waves"},
        {R"(\n[0])", 1, "Alex"},                     // 0: the first party member
        {R"(\N[0])", 0, "Nobody"},                   // an empty party: actor 0 itself
        {R"(\N[9]?)", 1, "?"},                       // an actor the game lacks
        {R"(\N[\V[2]])", 1, "Bea"},                  // names are replaced after variables
        {R"(\C[2]\S[3]\!x)", 1, R"(\C[2]\S[3]\!x)"}, // typing codes stay for typing
        // A double-byte character is copied whole, also when its second byte is a letter.
        {"\xb0V[1]\\V[1]", 1, "\xb0V[1]42"},
        {"ab\xb0", 1, "ab\xb0"}, // a lead byte cut off at the end
        {"\\", 1, "\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        rig.party.Leader = c.leader;
        rig.OpenReady({c.text});
        ASSERT_EQ(rig.window.LineCount(), 1);
        EXPECT_EQ(rig.window.Lines()[0], c.line);
    }

    rig.OpenReady({"1", "2", "3", "4", "5"});
    EXPECT_EQ(rig.window.Lines(), (std::vector<std::string>{"1", "2", "3", "4"}));
    rig.window.AddChoiceLine("Yes");
    EXPECT_EQ(rig.window.ChoiceCount(), 0); // no room: ignored as well
    rig.OpenReady({"Stay?"});
    rig.window.AddChoiceLine("Yes");
    EXPECT_EQ(rig.window.Lines().back(), "  Yes");
    EXPECT_EQ(rig.window.MarginY(), 24); // the cursor starts below the line before
    EXPECT_EQ(rig.window.ItemCount(), 1);
}

TEST(TQorMessageWindow, FirstFrameOfTypingObeysTheCodes) {
    const struct {
        const char* text;
        int charIndex, penX, color, speed, wait;
        bool waitKey = false, noWaitClose = false;
    } cases[] = {
        {"abcd", 2, 12, 0, 1, 0},                      // speed 1: two single bytes a frame
        {"\xb0\xa1\xb3\xaa", 2, 12, 0, 1, 0},          // one double-byte character a frame
        {R"(\C[3]ab)", 7, 12, 3, 1, 0},                // codes go with the first piece
        {R"(\c[19]\C[25]\C[-1]ab)", 20, 12, 19, 1, 0}, // out-of-range colours change nothing
        {R"(\Cab)", 4, 12, 0, 1, 0},                   // no bracket: -1
        {R"(\S[0]ab)", 7, 12, 0, 1, 0},
        {R"(\Sab)", 4, 12, 0, 1, 0},
        {R"(\S[99]ab)", 7, 6, 0, 20, 10}, // slower than 1: one byte, wait 20 / 2
        {R"(\s[4]$Ab)", 7, 12, 0, 4, 4},  // "$X" is one glyph, never split
        {"$$ab", 2, 6, 0, 1, 0},          // "$$" draws one dollar sign
        {"a$$", 1, 6, 0, 1, 0},           // "a$" is not a pair: "$$" stays whole
        {"a\\b", 1, 6, 0, 1, 0},          // a backslash is not paired with the byte before
        {"a\xb0\xa1", 1, 6, 0, 1, 0},     // nor is a double-byte character
        {R"(\.ab)", 2, 0, 0, 1, 15},      // a code ends the frame
        {R"(\|ab)", 2, 0, 0, 1, 60},
        {R"(\S[5]\.ab)", 7, 0, 0, 5, 15},
        {R"(\S[20]\^ab)", 8, 0, 0, 20, 19, false, true},
        {R"(\!ab)", 2, 0, 0, 1, 0, true},
        {R"(\qab)", 2, 0, 0, 1, 0}, // unknown letters have no effect
        {R"(\1ab)", 2, 0, 0, 1, 0},
        {"\\\xb0\xa1"
         "ab",
         3, 0, 0, 1, 0},             // a double-byte character after "\" is skipped whole
        {R"(\\ab)", 3, 12, 0, 1, 0}, // "\\" types one backslash
        {"\x81 ab", 1, 6, 0, 1, 0},  // a lead byte without its trail byte
        {"a\\_b", 2, 9, 0, 1, 0},    // "a" and the 3-pixel space
        {"\\_\\_", 2, 6, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TMessageRig rig;
        rig.OpenReady({std::string(c.text) + "--"}); // more to come: the line is not done
        rig.Frame();
        const TQorMessageWindow& w = rig.window;
        EXPECT_EQ(w.Line(), 0);
        EXPECT_EQ(w.CharIndex(), c.charIndex);
        EXPECT_EQ(w.PenX(), c.penX);
        EXPECT_EQ(w.Color(), c.color);
        EXPECT_EQ(w.Speed(), c.speed);
        EXPECT_EQ(w.Wait(), c.wait);
        EXPECT_EQ(w.WaitKey(), c.waitKey);
        EXPECT_EQ(w.NoWaitClose(), c.noWaitClose);
    }
}

TEST(TQorMessageWindow, PagesCloseOnAKeyOrAtOnceWithTheCaret) {
    const struct {
        std::vector<const char*> lines;
        int typingFrames; // until the last line is typed
        bool closesByItself;
    } cases[] = {
        {{"abcd", "ef"}, 3, false},
        {{"\xb0\xa1\xb3\xaa\xb4\xd9"}, 3, false}, // 가나다: a character a frame
        {{"ab", "", "cd"}, 3, false},             // an empty line takes a frame
        {{R"(ab\^)"}, 3, true},
        {{R"(\S[3]abc)"}, 5, false},         // a wait of 3 / 2 after each byte
        {{R"(\>abcdefgh)", "ij"}, 1, false}, // instant for the rest of the line
        {{"\x81"}, 1, false},                // a lone lead byte is typed, not read past
        {{R"(\C[)"}, 1, false},              // a bracket cut off at the end
        {{"ab\\"}, 2, false},                // a backslash at the end is typed
        {{"\\\x81"}, 2, false},              // a code whose character is cut off
        {{"x$"}, 2, false},                  // "x" alone: a "$" is not paired with the byte before
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines[0]);
        TMessageRig rig;
        rig.system.Scene = 1;
        rig.window.Open();
        for (const char* line : c.lines) {
            rig.window.AddLine(line);
        }
        EXPECT_EQ(rig.FramesToType(), c.typingFrames);
        rig.Frame(10);
        EXPECT_EQ(rig.window.CloseStage() > 0 || !rig.window.Exists(), c.closesByItself);
        if (!c.closesByItself) {
            rig.Press(TKey::Z);
            rig.Frame();
            EXPECT_EQ(rig.window.CloseStage(), 1);
        }
        rig.Frame(7);
        EXPECT_FALSE(rig.window.Exists());
        EXPECT_FALSE(rig.window.IsOpen());
    }
}

TEST(TQorMessageWindow, WaitCodesHoldTheTyping) {
    TMessageRig rig;
    rig.OpenReady({R"(a\!b)"});
    rig.Frame(2); // "a", then the pause
    EXPECT_TRUE(rig.window.WaitKey());
    rig.Frame(30);
    EXPECT_EQ(rig.window.CharIndex(), 3);
    rig.Press(TKey::Escape); // Cancel goes on as well
    rig.Frame();
    EXPECT_FALSE(rig.window.WaitKey());
    EXPECT_TRUE(rig.window.TypingDone());
    rig.Frame(5);
    EXPECT_TRUE(rig.window.IsReady()); // the key that ended the pause did not close the page

    rig.OpenReady({R"(\|x)"});
    EXPECT_EQ(rig.FramesToType(), 62); // the code's frame, 60 waiting, then "x"
}

TEST(TQorMessageWindow, ShiftInTestPlayTypesEachLineAtOnce) {
    const struct {
        bool testPlay, shift;
        std::vector<const char*> lines;
        int typingFrames;
    } cases[] = {
        {true, true, {"abcdefgh", "ijkl"}, 1},
        {true, true, {R"(ab\.cd\|ef\!gh)"}, 1}, // no waits either (the key pause stays)
        {true, false, {"abcdefgh"}, 4},
        {false, true, {"abcdefgh"}, 4},
        {true, true, {R"(\<abcd)", "efgh"}, 2}, // off for the rest of that frame
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines[0] << (c.testPlay ? " test play" : "")
                                        << (c.shift ? " shift" : ""));
        TMessageRig rig(c.testPlay);
        if (c.shift) {
            rig.Hold(TKey::Shift);
        }
        rig.system.Scene = 1;
        rig.window.Open();
        for (const char* line : c.lines) {
            rig.window.AddLine(line);
        }
        EXPECT_EQ(rig.FramesToType(), c.typingFrames);
    }
}

TEST(TQorMessageWindow, ChoicesStoreTheCursorAndCheckTheInnPrice) {
    const struct {
        const char* what;
        std::vector<TKey> keys; // one a frame
        int cancel;
        int32_t gold, price; // price 0: no gold check
        int result;          // -1: the window stays open
        std::vector<std::string> sounds;
    } cases[] = {
        {"first", {TKey::Z}, 0, 0, 0, 0, {"Decision"}},
        {"down then decide", {TKey::Down, TKey::Z}, 0, 0, 0, 1, {"Cursor", "Decision"}},
        {"up wraps to the last", {TKey::Up, TKey::Z}, 0, 0, 0, 2, {"Cursor", "Decision"}},
        {"cancel refused", {TKey::Escape}, 0, 0, 0, -1, {}},
        {"cancel branch", {TKey::Escape}, 3, 0, 0, 2, {"Cancel"}},
        {"cancel past the choices", {TKey::Escape}, 4, 0, 0, 3, {"Cancel"}},
        {"inn too dear", {TKey::Z}, 0, 49, 50, -1, {"Buzzer"}},
        {"inn affordable", {TKey::Z}, 0, 50, 50, 0, {"Decision"}},
        {"inn refused: second choice", {TKey::Down, TKey::Z}, 0, 0, 50, 1, {"Cursor", "Decision"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TMessageRig rig;
        rig.gold = c.gold;
        rig.OpenReady({"Stay the night?"});
        uint8_t result = 0xEE;
        rig.window.SetChoiceResult(&result);
        rig.window.SetChoiceCancel(c.cancel);
        rig.window.SetGoldCheck(c.price > 0, c.price);
        for (const char* choice : {"Yes", "No", "Maybe"}) {
            rig.window.AddChoiceLine(choice);
        }
        rig.FramesToType();
        rig.Frame(); // the frame after the last piece
        EXPECT_TRUE(rig.window.Movable());
        rig.audio.Take();
        for (TKey key : c.keys) {
            rig.Press(key);
            rig.Frame();
        }
        EXPECT_EQ(rig.audio.Take(), c.sounds);
        if (c.result < 0) {
            EXPECT_EQ(result, 0xEE);
            EXPECT_TRUE(rig.window.IsReady());
        } else {
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(rig.window.CloseStage(), 1);
        }
    }
}

TEST(TQorMessageWindow, ConfirmingAChoiceWithNowhereToStoreItIsAnInternalError) {
    TMessageRig rig;
    rig.OpenReady({});
    rig.window.AddChoiceLine("Yes");
    rig.FramesToType();
    rig.Frame();
    rig.Press(TKey::Z);
    try {
        rig.Frame();
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "GameWindows");
    }
}

TEST(TQorMessageWindow, NumberInputEditsDigitsAndSetsTheVariable) {
    TMessageRig rig;
    rig.OpenReady({"How many?"});
    rig.window.SetNumberInput(3, 7);
    rig.FramesToType();
    rig.Frame(2); // the pause after typing, then the digits appear
    ASSERT_TRUE(rig.window.Movable());
    EXPECT_EQ(rig.window.Columns(), 3);
    EXPECT_EQ(rig.window.MarginX(), 20);
    EXPECT_EQ(rig.window.MarginY(), 24);
    const struct {
        TKey key;
        int32_t value;
        int cursor;
    } steps[] = {{TKey::Up, 100, 0},    {TKey::Down, 0, 0},   {TKey::Down, 900, 0},
                 {TKey::Right, 900, 1}, {TKey::Up, 910, 1},   {TKey::Right, 910, 2},
                 {TKey::Right, 910, 2}, {TKey::Down, 919, 2}, {TKey::Left, 919, 1}};
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "to " << s.value);
        rig.Press(s.key);
        rig.Frame();
        EXPECT_EQ(rig.window.NumberValue(), s.value);
        EXPECT_EQ(rig.window.Cursor(), s.cursor);
        rig.draw.Board().Clear();
        rig.window.Draw(); // the digits are drawn into the window, not past it
    }
    rig.audio.Take();
    rig.Press(TKey::Z);
    rig.Frame();
    EXPECT_EQ(rig.system.GetVariable(7), 919);
    EXPECT_EQ(rig.audio.Take(), (std::vector<std::string>{"Decision"}));
    EXPECT_EQ(rig.window.CloseStage(), 1);

    // More digits than a variable holds are cut to nine.
    rig.OpenReady({});
    rig.window.SetNumberInput(12, 1);
    EXPECT_EQ(rig.window.NumberDigits(), 9);
}

TEST(TQorMessageWindow, OpenPlacesTheWindowAwayFromTheParty) {
    const struct {
        uint8_t scene;
        int position;
        bool autoPosition;
        int partyY;
        int expected;
    } cases[] = {
        {0, 2, false, 200, 2}, {0, 0, false, 0, 0},  {0, 1, false, 100, 1},
        {0, 2, true, 112, 2},  {0, 2, true, 113, 2}, {0, 2, true, 151, 2},
        {0, 2, true, 152, 0},  {0, 0, true, 112, 2}, {0, 0, true, 140, 0},
        {0, 1, true, 119, 2},  {0, 1, true, 120, 0}, {0, 9, false, 0, 2}, // kept on the screen
        {1, 2, false, 0, 0},   {2, 1, true, 200, 0}, // outside the field: always the top
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scene " << int(c.scene) << ", position " << c.position
                                        << (c.autoPosition ? " auto" : "") << ", y " << c.partyY);
        TMessageRig rig;
        rig.system.MessagePosition = c.position;
        rig.system.MessageAutoPosition = c.autoPosition;
        rig.party.Y = c.partyY;
        rig.OpenReady({}, c.scene);
        EXPECT_EQ(rig.window.Position(), c.expected);
        EXPECT_EQ(rig.window.Y(), 80 * c.expected);
        EXPECT_EQ(rig.window.Height(), 80);
        // Only the field animates, and only the first page.
        EXPECT_EQ(rig.window.OpenStage(), c.scene == 0 ? 1 : 8);
        rig.window.Open();
        EXPECT_EQ(rig.window.OpenStage(), 8);
    }

    TMessageRig rig;
    rig.system.Scene = 2;
    rig.window.OpenBattleLine();
    EXPECT_EQ(rig.window.Y(), 0);
    EXPECT_EQ(rig.window.Height(), 32);
    rig.window.AddLine("Slime appears!");
    rig.FramesToType();
    rig.Frame();
    rig.Press(TKey::Z);
    rig.Frame();
    EXPECT_FALSE(rig.window.Exists()); // battle lines go at once
}

TEST(TQorMessageWindow, GoldWindowSitsOppositeTheMessage) {
    const struct {
        uint8_t scene;
        int position;
        const char* text;
        bool shown;
        int y;
    } cases[] = {
        {0, 0, R"(\$Price: 50)", true, 208},
        {0, 2, R"(\$Price: 50)", true, 0},
        {0, 1, R"(Price \$50)", true, 0}, // shown when typing reaches the code
        {0, 2, R"(Price: 50)", false, 0},
        {1, 0, R"(\$Price: 50)", false, 0}, // only on the field
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TMessageRig rig;
        rig.system.MessagePosition = c.position;
        rig.system.MessageAutoPosition = false;
        rig.OpenReady({c.text}, c.scene);
        rig.Frame(20); // opening and typing
        TQorGoldWindow& gold = rig.window.GoldWindow();
        EXPECT_EQ(gold.Exists(), c.shown);
        if (c.shown) {
            EXPECT_EQ(gold.X(), 232);
            EXPECT_EQ(gold.Y(), c.y);
            EXPECT_EQ(gold.Width(), 88);
            EXPECT_EQ(gold.Height(), 32);
        }
    }
}

TEST(TQorMessageWindow, TextStopsAtTheRightMarginAndLeavesRoomForTheFace) {
    std::string wide;
    for (int i = 0; i < 30; ++i) {
        wide += "$A"; // the built-in glyph: 12 pixels, drawn in the text colour
    }
    const struct {
        const char* face;
        int faceRight;
        bool transparent;
        int firstInk, lastInkBelow;
    } cases[] = {
        {"", 0, false, 8, 308},
        {"Face", 0, false, 80, 308},
        {"Face", 1, false, 8, 236},
        {"", 0, true, 8, 308},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "face '" << c.face << "' right " << c.faceRight
                                        << (c.transparent ? " transparent" : ""));
        TMessageRig rig;
        rig.system.FaceName = c.face;
        rig.system.FaceRight = c.faceRight;
        rig.system.EventMessage = true;
        rig.system.MessageTransparent = c.transparent ? 1 : 0;
        rig.system.MessageAutoPosition = false;
        rig.system.LoadFace();
        rig.OpenReady({wide, "\\C[5]$A"}, 0);
        EXPECT_EQ(rig.window.Sheet().IsRectEmpty(rig.window.Sheet().BoundsRect()), c.transparent);
        rig.FramesToType();
        const TVantorSheet& text = rig.window.TextSheet();
        const auto line1 = InkColumns(text, 8, 24);
        ASSERT_TRUE(line1.has_value());
        EXPECT_GE(line1->first, c.firstInk);
        EXPECT_LT(line1->first, c.firstInk + 12);
        EXPECT_LT(line1->second, c.lastInkBelow);
        EXPECT_GE(line1->second, c.lastInkBelow - 12);
        // Not wrapped: the second line holds only its own glyph, in colour 5.
        const auto line2 = InkColumns(text, 24, 40);
        ASSERT_TRUE(line2.has_value());
        EXPECT_LT(line2->second, c.firstInk + 12);
        EXPECT_EQ(InkColumns(text, 40, text.Height()), std::nullopt);
        bool colour5 = false;
        for (int x = 0; x < text.Width(); ++x) {
            for (int y = 24; y < 40; ++y) {
                colour5 |= text.Row(y)[x] == kTextIndex + 5;
            }
        }
        EXPECT_TRUE(colour5);

        // The face is drawn on the screen once the window is open.
        rig.Frame(2);
        rig.draw.Board().Clear();
        rig.window.Draw();
        if (*c.face) {
            const TVantorSheet& face = rig.system.FaceSheet();
            const int faceX = c.faceRight ? 256 : 16;
            EXPECT_EQ(rig.draw.Board().Row(rig.window.Y() + 16 + 20)[faceX + 20],
                      face.Colors()[kFaceIndex]);
        }
    }
}
