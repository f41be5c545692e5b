/*
 * Drives the menu scene with scripted key taps and checks its screens, windows and sounds and what
 * it changes in actors and party. The rig builds a small game, the scene and a fake host that
 * shares the rig's log and system state, so a test can count what the scene asked of its
 * surroundings. Begin has to come before any keys, because it creates the scene and runs the
 * opening frame. After that a frame updates the scene only while the menu is the current one, so
 * leaving the menu also stops it from taking keys.
 */
#include "scenes/LS_Menu.h"

#include "game/ActorWorld.h"
#include "game/LGD_Teleport.h"
#include "scenes/SceneRig.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using namespace scenes;

namespace {

// Items, skills and states of the menu's game.
constexpr int32_t kPotion = 1; // medicine: 50 HP
constexpr int32_t kElixir = 2; // medicine for the fallen: 30 HP and cures death
constexpr int32_t kSword = 3;  // weapon, attack + 10
constexpr int32_t kAxe = 4;    // two-handed weapon, attack + 30
constexpr int32_t kShield = 5; // defence + 8
constexpr int32_t kHeal = 1;   // one ally, 40 HP, 5 SP
constexpr int32_t kWarp = 2;   // teleport, 7 SP
constexpr int32_t kRaise = 3;  // one ally, 30 HP, cures death
constexpr int kMaxHp = 100;

// Stands in for the rest of the game: requests become lines in the log, which the tests count by
// exact text. It keeps references only, so the log and the system have to outlive the scene that
// owns this host.
class TFakeMenuHost : public TMenuHost {
public:
    TFakeMenuHost(TLog& log, TQorgSystem& system) : FLog(log), FSystem(system) {}
    void PlaySound(TSoundKind kind) override {
        static const char* kNames[] = {"cursor", "decision", "cancel", "buzzer"};
        const size_t k = static_cast<size_t>(kind);
        // The four names follow the order of TSoundKind's first values; a kind from 4 on is logged
        // as "sound item", so the tests cannot tell such kinds apart.
        FLog.push_back(std::string("sound ") + (k < 4 ? kNames[k] : "item"));
    }
    void PlaySound(const TQorSound& sound) override { FLog.push_back("sound " + sound.Name); }
    void FadeOutMusic(int ms) override { FLog.push_back("fade out music " + std::to_string(ms)); }
    void RefreshMapEvents() override { FLog.push_back("refresh map events"); }
    void RefreshPartyGraphic() override { FLog.push_back("refresh party graphic"); }
    void TeleportParty(const TQorgTeleportItem& target) override {
        FLog.push_back("teleport to map " + std::to_string(target.FMapId));
    }
    std::string MapName(int32_t mapId) const override { return "Map" + std::to_string(mapId); }
    void FieldFadeIn(double step) override {
        // The cast drops any fraction, so a step of 2.5 would also be logged as 2.
        FLog.push_back("field fade in " + std::to_string(static_cast<int>(step)));
    }
    void OpenSaveScene() override {
        FLog.push_back("open save scene");
        // Besides the log entry this changes the current scene, after which Frame no longer
        // updates the menu until a test sets the scene back.
        FSystem.Scene = kSceneSaveFile;
    }
    void ClearSaveFromMenu() override { FLog.push_back("clear save from menu"); }

private:
    TLog& FLog;
    TQorgSystem& FSystem;
};

// The member order matters: windows takes references to graphic and input, so both are declared
// before it, and scene comes last so that it is destroyed first, while the log, windows and
// teleport list it uses still exist. The scene stays null until Begin.
struct TMenuRig : TActorWorld {
    TGlobalsGuard guard;
    TMultiInput input{draw};
    TQorSystemGraphic graphic{assets};
    TQorgTeleport teleport;
    TWindowContext windows{graphic, input, draw.Board(), system.WindowHost()};
    TLog log;
    std::unique_ptr<TQorMenuScene> scene;

    TMenuRig() : TActorWorld(4, 10, 4, 5) {
        draw.SetFrameRate(60);
        draw.SetMaxLag(20);
        draw.ResetTiming();
        PaintSkin(graphic.System());
        TQorVocabulary& w = db.Vocabulary();
        w.ItemCommand = "Item";
        w.SkillCommand = "Skill";
        w.EquipCommand = "Equip";
        w.SaveCommand = "Save";
        w.StatusCommand = "Status";
        w.RowCommand = "Row";
        w.OrderCommand = "Order";
        w.WaitOnCommand = "Wait";
        w.WaitOffCommand = "Active";
        w.QuitCommand = "Quit";
        w.QuitQuestionText = "Quit game?";
        w.YesText = "Yes";
        w.NoText = "No";
        w.CurrencyText = "G";
        // Code n sits at cursor row n - 1, which is how the scripts count their way down: "dddz"
        // reaches row 3, code 4, the save command. The scene adds quit itself as the last row.
        SetCommands({1, 2, 3, 4, 5, 6, 7, 8});
        // Flat curves make the expected numbers simple: actors 1 to 4 have 100 HP and 40 SP, and
        // 10 in each of the four remaining values, whatever their level.
        for (int a = 1; a <= 4; ++a) {
            FlatCurve(a, 0, kMaxHp);
            FlatCurve(a, 1, 40);
            for (int p = 2; p <= 5; ++p) {
                FlatCurve(a, p, 10);
            }
        }
        Item(kPotion, 6).RecoverHp = 50;
        Item(kPotion, 6).Name = "Potion";
        TQorItemItem& elixir = Item(kElixir, 6);
        elixir.Name = "Elixir";
        elixir.RecoverHp = 30;
        elixir.DeadOnly = true;
        // The flag array and its count are passed together because the set has to be long enough
        // to hold the death state's entry.
        SetFlag(elixir.StateSet, elixir.StateSetCount, kStateDeath);
        Item(kSword, 1).AttackBonus = 10;
        Item(kAxe, 1).AttackBonus = 30;
        Item(kAxe, 1).TwoHanded = 1;
        Item(kShield, 2).DefenseBonus = 8;
        TQorSkillItem& heal = Skill(kHeal);
        heal.Name = "Heal";
        heal.Scope = 3;
        heal.AffectHp = true;
        heal.BasePower = 40;
        // With no spirit influence and no variance the effect is exactly BasePower, so a member at
        // 20 HP ends at 20 + 40 = 60 on every run.
        heal.SpiritInfluence = 0;
        heal.Variance = 0;
        heal.SpCost = 5;
        TQorSkillItem& warp = Skill(kWarp);
        warp.Name = "Warp";
        warp.SkillType = 1;
        warp.SpCost = 7;
        warp.Sound.Name = "warp";
        TQorSkillItem& raise = Skill(kRaise);
        raise.Name = "Raise";
        raise.Scope = 3;
        raise.AffectHp = true;
        raise.BasePower = 30;
        raise.SpiritInfluence = 0;
        raise.Variance = 0;
        SetFlag(raise.StateSet, raise.StateSetCount, kStateDeath);
        hooks.TeleportUsable = [] { return true; };
        hooks.EscapeUsable = [] { return true; };
    }

    // Replaces the whole command list. The count is stored apart from the list, so both are set
    // here to keep them equal.
    void SetCommands(std::vector<uint16_t> codes) {
        db.System().MenuCommands = codes;
        db.System().MenuCommandCount = static_cast<int32_t>(codes.size());
    }

    // The party, then the scene's first frame, which opens the menu.
    void Begin(std::vector<int32_t> members, const std::function<void()>& before = {}) {
        // Start comes first, since party and players are dereferenced from here on.
        Start();
        for (int32_t m : members) {
            party->AddMember(m);
        }
        system.SetGoldSource([this] { return party->Gold(); });
        system.Scene = kSceneMenu;
        // The case's own setup runs after the members have joined but before the scene exists, so
        // the opening frame already sees the changed actors, items and settings.
        if (before) {
            before();
        }
        scene = std::make_unique<TQorMenuScene>(
            TMenuContext{draw, input, windows, system, db, *players, *party, teleport},
            std::make_unique<TFakeMenuHost>(log, system));
        // The opening frame gets no keys, and what it logged is dropped, so that Count starts from
        // zero for the test's own keys.
        Frame({});
        log.clear();
    }

    // Marks the keys as both pressed and held, polls once, then lets go of them, so the next frame
    // sees them up. Input is polled even when another scene is current; such keys never reach the
    // menu.
    void Frame(std::initializer_list<TKey> keys) {
        TDeviceState& d = platform.Devices();
        for (TKey key : keys) {
            d.PressedSince.set(KeyIndex(key));
            d.Held.set(KeyIndex(key));
        }
        input.Poll();
        d.Held.reset();
        if (system.Scene == kSceneMenu) { // as the main loop runs only the current scene
            scene->Update();
        }
    }

    // Taps of one frame each with a frame of nothing after, so that the same key twice is two
    // presses: z decide, x cancel, u d l r the directions; spaces are ignored.
    void Keys(std::string_view script) {
        for (char c : script) {
            if (c != ' ') {
                Tap(c);
                Frame({});
            }
        }
    }
    // One frame with the key down and none after it; Keys adds the empty frame. A letter outside
    // the table makes at() throw, so a typing slip in a script fails the test instead of being
    // skipped.
    void Tap(char c) {
        static const std::map<char, TKey> kKeys = {{'z', TKey::Enter}, {'x', TKey::Escape},
                                                   {'u', TKey::Up},    {'d', TKey::Down},
                                                   {'l', TKey::Left},  {'r', TKey::Right}};
        Frame({kKeys.at(c)});
    }

    nlohmann::json Dump() const {
        nlohmann::json out = nlohmann::json::object();
        scene->DumpState(out);
        return out;
    }
    // Compares whole entries, so "sound item" does not match a longer line that merely contains
    // it.
    int Count(const std::string& entry) const {
        return static_cast<int>(std::count(log.begin(), log.end(), entry));
    }
    // Returns a copy, which lets a test keep the equipment from before a preview and compare it
    // afterwards.
    std::array<uint16_t, kEquipmentSlotCount> Equipment(int actor) { return Run(actor).FEquipment; }
};

using TBox = std::array<int, 4>; // x, y, width, height

// Turns a rectangle into x, y, width and height, so that it can be compared with a window's bounds
// in one expectation.
TBox Box(TRect r) {
    return {r.Left, r.Top, r.Width(), r.Height()};
}

TBox Bounds(const TQorWindow& w) {
    return {w.X(), w.Y(), w.Width(), w.Height()};
}

} // namespace

// Nine configured codes and the added quit make ten rows of 16 pixels plus 16 for the frame, so
// the command window ends at y = 176. The gold window starts at 208, which leaves a gap where the
// background has to show.
TEST(TQorMenuScene, OpensOnTheMainScreenWithTheWindowsWhereTheyBelong) {
    TMenuRig rig;
    rig.SetCommands({1, 2, 3, 4, 5, 6, 7, 8, 12}); // 12: no such command, a blank row
    rig.Begin({1, 2});
    TQorMenuScene& menu = *rig.scene;
    EXPECT_TRUE(menu.Opened());
    EXPECT_EQ(menu.Screen(), TMenuScreen::Main);
    EXPECT_EQ(menu.Commands(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 12, kMenuQuitCode}));
    EXPECT_EQ(rig.draw.Board().Brightness(), 100);
    const struct {
        const char* what;
        const TQorWindow& window;
        TRect rect;
    } windows[] = {
        {"commands", menu.CommandWindow(), TRect::Bounds(0, 0, 88, 16 * 10 + 16)},
        {"gold", menu.GoldWindow(), TRect::Bounds(0, 208, 88, 32)},
        {"party", menu.PartyWindow(), TRect::Bounds(88, 0, 232, 240)},
    };
    rig.scene->Draw();
    TVantorBoard& board = rig.draw.Board();
    TVantorBoard grey(1, 1);
    // A single pixel filled through the board itself gives the grey in the board's own 16-bit
    // format, so the comparison does not depend on how colours are packed.
    grey.FillRectColor(TRect::Bounds(0, 0, 1, 1), 96, 96, 96);
    const uint16_t window = grey.Row(0)[0];
    for (const auto& w : windows) {
        SCOPED_TRACE(w.what);
        EXPECT_EQ(Bounds(w.window), Box(w.rect));
        // The frame's corners on the screen, and the background just past them.
        EXPECT_EQ(board.Row(w.rect.Top + 1)[w.rect.Left + 1], window);
        // Right and Bottom lie one past the window, so minus 2 here mirrors the plus 1 at the top
        // left: both are one pixel in from the edge.
        EXPECT_EQ(board.Row(w.rect.Bottom - 2)[w.rect.Right - 2], window);
    }
    EXPECT_NE(board.Row(180)[44], window) << "between the command and gold windows";
    EXPECT_EQ(Box(menu.PartyWindow().ItemRect(1)), (TBox{60, 66, 168, 48}));
    EXPECT_EQ(menu.CommandWindow().ItemCount(), 10);
    EXPECT_EQ(rig.Dump()["screen"], "main");
    EXPECT_EQ(rig.Dump()["cursor"], 0);

    rig.Keys("uz"); // up wraps to quit
    EXPECT_EQ(menu.Screen(), TMenuScreen::Quit);
    rig.Keys("x");
    rig.Keys("uz"); // the blank row above it does nothing
    EXPECT_EQ(menu.Screen(), TMenuScreen::Main);
    EXPECT_EQ(rig.Dump()["cursor"], 8);
    // The blank row must stay silent. Of all the keys above, only the decision on quit may leave
    // one of these two sounds.
    EXPECT_EQ(rig.Count("sound buzzer") + rig.Count("sound decision"), 1) << "only the quit";
}

// Each case names the party members, an optional setup, the keys to tap and a check that may tap
// further keys. The check runs in the state the keys left behind, cursor positions included, so
// its own scripts continue from there.
TEST(TQorMenuScene, AnswersTheKeysAsTheGameAndItsPartyAllow) {
    const struct {
        const char* what;
        std::vector<int32_t> members;
        std::function<void(TMenuRig&)> before;
        const char* keys;
        std::function<void(TMenuRig&)> check;
    } cases[] = {
        {"an empty party answers only save, battle mode and quit",
         {},
         {},
         "z dz dz ddz dz dz dz",
         [](TMenuRig& r) {
             // The script skips row 3, the save command. Item, skill, equipment, status, row and
             // order give the six buzzers; the seventh press, on battle mode, is the one decision
             // and switches waiting on.
             EXPECT_EQ(r.Count("sound buzzer"), 6);
             EXPECT_EQ(r.Count("sound decision"), 1);
             EXPECT_TRUE(r.system.BattleWaitMode);
             // The item command buzzed, and its text is drawn in colour 3 alone.
             EXPECT_EQ(TextColours(r.scene->CommandWindow().Sheet(),
                                   r.scene->CommandWindow().ItemRect(0)),
                       std::set<int>{3});
         }},
        {"the row of the only front-row member stays in front",
         {1, 2},
         [](TMenuRig& r) { r.Run(2).FRow = 1; },
         "ddddd zz",
         [](TMenuRig& r) {
             // Actor 2 starts in the back row, so moving actor 1 back would leave nobody in front.
             // After each choice the focus returns to the row command, which is why the scripts
             // below begin with a z to choose a member again.
             EXPECT_EQ(r.Run(1).FRow, 0);
             r.Keys("zdz"); // the back-row member comes forward
             EXPECT_EQ(r.Run(2).FRow, 0);
             r.Keys("zz"); // with two in front the first may step back
             EXPECT_EQ(r.Run(1).FRow, 1);
             EXPECT_EQ(r.Run(1).FBattleRow, 1);
         }},
        {"a potion on a full-HP member buzzes and is not used up",
         {1},
         [](TMenuRig& r) { r.party->AddItem(kPotion, 2); },
         "zzz",
         [](TMenuRig& r) {
             EXPECT_EQ(r.scene->Screen(), TMenuScreen::ItemTarget);
             EXPECT_EQ(r.Count("sound buzzer"), 1);
             EXPECT_EQ(r.Count("sound item"), 0);
             EXPECT_EQ(r.party->ItemCount(kPotion), 2);
         }},
        {"a potion heals a hurt member and is used up",
         {1},
         [](TMenuRig& r) {
             r.party->AddItem(kPotion, 1);
             r.Run(1).FHp = 10;
         },
         "zzz",
         [](TMenuRig& r) {
             // 10 + 50 = 60, below the maximum of 100, so nothing is cut off. The target screen
             // stays open after the last potion is gone, which the further press below relies on.
             EXPECT_EQ(r.Run(1).FHp, 60);
             EXPECT_EQ(r.Count("sound item"), 1);
             EXPECT_EQ(r.party->ItemCount(kPotion), 0);
             r.Keys("z"); // none left: the buzzer
             EXPECT_EQ(r.Count("sound buzzer"), 1);
         }},
        {"an elixir of 30 HP revives a fallen member at 30",
         {1, 2},
         [](TMenuRig& r) {
             r.party->AddItem(kElixir, 1);
             r.Run(2).AddState(kStateDeath);
         },
         "zzdz",
         [](TMenuRig& r) {
             // The revival counts towards the item's value: the member gets 30 HP in all, not 1 +
             // 30.
             EXPECT_EQ(r.Run(2).FHp, 30);
             EXPECT_FALSE(r.Run(2).HasState(kStateDeath));
             EXPECT_EQ(r.party->ItemCount(kElixir), 0);
         }},
        {"cancelling after placing two returns the second; the order applies on decide",
         {1, 2, 3},
         {},
         "dddddd z zdz x",
         [](TMenuRig& r) {
             // The script places actors 1 and 2, then cancels once. That takes back actor 2 only
             // and keeps the screen open, so the new order is just actor 1.
             EXPECT_EQ(r.scene->Screen(), TMenuScreen::Order);
             EXPECT_EQ(r.scene->SortWindow().NewOrder(), std::vector<int32_t>{1});
             r.Keys("dz uz"); // actor 3, then actor 2
             EXPECT_TRUE(r.scene->SortWindow().Finished());
             // Placing everyone only fills the window's list. The party still has actor 2 at index
             // 1 until the last decision copies the order over.
             EXPECT_EQ(r.party->MemberId(1), 2) << "not before the decision";
             r.Keys("z");
             EXPECT_EQ(r.scene->Screen(), TMenuScreen::Main);
             EXPECT_EQ(r.party->FMembers, (std::vector<uint16_t>{1, 3, 2}));
             EXPECT_EQ(r.Count("refresh party graphic"), 1);
         }},
        {"retry starts the placing over",
         {1, 2},
         {},
         "dddddd z z dz dz",
         [](TMenuRig& r) {
             // After both members are placed, the list offers a confirmation; one step down from
             // it is retry, which empties the new order without touching the party.
             EXPECT_EQ(r.scene->SortWindow().PlacedCount(), 0);
             EXPECT_FALSE(r.scene->SortWindow().Finished());
             EXPECT_EQ(r.party->FMembers, (std::vector<uint16_t>{1, 2}));
         }},
        {"save leaves for the save scene, which comes back to the main screen",
         {1},
         {},
         "dddz",
         [](TMenuRig& r) {
             EXPECT_FALSE(r.scene->Opened());
             EXPECT_EQ(r.system.Scene, kSceneSaveFile);
             EXPECT_EQ(r.Count("open save scene"), 1);
             r.system.Scene = kSceneMenu; // the save scene's return
             // One frame without keys is enough for the scene to notice that it is current again
             // and open afresh, with the cursor on row 0 rather than on the save command it left
             // from.
             r.Frame({});
             EXPECT_TRUE(r.scene->Opened());
             EXPECT_EQ(r.Count("clear save from menu"), 1);
             EXPECT_EQ(r.Dump()["screen"], "main");
             EXPECT_EQ(r.Dump()["cursor"], 0);
         }},
        {"saving not allowed buzzes",
         {1},
         [](TMenuRig& r) { r.system.SaveAllowed = false; },
         "dddz",
         [](TMenuRig& r) {
             EXPECT_TRUE(r.scene->Opened());
             EXPECT_EQ(r.Count("sound buzzer"), 1);
         }},
        {"teleport costs SP only on decide in the destination list",
         {1},
         [](TMenuRig& r) {
             r.Run(1).LearnSkill(kHeal);
             r.Run(1).LearnSkill(kWarp);
             // Two destinations, in this order, so that one step to the right in the list leads to
             // map 6.
             r.teleport.Set(5, 3, 4, false, 0);
             r.teleport.Set(6, 1, 1, false, 0);
         },
         "dzz rz",
         [](TMenuRig& r) {
             EXPECT_EQ(r.scene->Screen(), TMenuScreen::Teleport);
             EXPECT_EQ(r.scene->TeleportWindow().ItemCount(), 2);
             r.Keys("x");
             EXPECT_EQ(r.scene->Screen(), TMenuScreen::Skill);
             // Opening the destination list and cancelling it leaves all 40 SP. The cursor is
             // still on the warp skill, so the next z opens the list again, and the decision there
             // pays 7 and leaves 33.
             EXPECT_EQ(r.Run(1).FSp, 40);
             r.Keys("z rz");
             EXPECT_EQ(r.Run(1).FSp, 33);
             EXPECT_EQ(r.system.Scene, kSceneField);
             EXPECT_EQ(r.Count("sound warp"), 1);
             EXPECT_EQ(r.Count("teleport to map 6"), 1);
             EXPECT_EQ(r.Count("field fade in 2"), 1);
         }},
        {"a healing skill pays its SP and heals the target",
         {1, 2},
         [](TMenuRig& r) {
             r.Run(1).LearnSkill(kHeal);
             r.Run(2).FHp = 20;
         },
         "dzz z dz",
         [](TMenuRig& r) {
             EXPECT_EQ(r.scene->Screen(), TMenuScreen::SkillTarget);
             // The target goes from 20 to 60 HP and the caster pays 5 of 40 SP. The target screen
             // remains open for another use.
             EXPECT_EQ(r.Run(2).FHp, 60);
             EXPECT_EQ(r.Run(1).FSp, 35);
             r.Keys("uz"); // the caster is unhurt: nothing to heal, nothing paid
             EXPECT_EQ(r.Count("sound buzzer"), 1);
             EXPECT_EQ(r.Run(1).FSp, 35);
         }},
        {"locked equipment shows an empty list and buzzes on every slot",
         {1},
         [](TMenuRig& r) {
             r.Run(1).FLockEquipment = true;
             r.party->AddItem(kSword, 1);
         },
         "ddzz",
         [](TMenuRig& r) {
             EXPECT_EQ(r.scene->Screen(), TMenuScreen::Equipment);
             // The sword in the bag would fit the weapon slot, so the empty list comes from the
             // lock and not from a lack of items.
             EXPECT_EQ(r.scene->EquipWindow().ItemCount(), 0);
             r.Keys("z dz");
             EXPECT_EQ(r.Count("sound buzzer"), 2);
             EXPECT_FALSE(r.scene->EquipListActive());
         }},
        {"the status screen steps through the members and wraps",
         {1, 2, 3},
         {},
         "ddddzz l",
         [](TMenuRig& r) {
             EXPECT_EQ(r.scene->Screen(), TMenuScreen::Status);
             // One step left from the first of three members lands on the last.
             EXPECT_EQ(r.scene->StatusWindow().ActorId(), 3);
             // The status screen widens the gold window from 88 to 124 pixels; cancelling has to
             // restore the main screen's width.
             EXPECT_EQ(Bounds(r.scene->GoldWindow()), (TBox{0, 208, 124, 32}));
             r.Keys("x");
             EXPECT_EQ(Bounds(r.scene->GoldWindow()), (TBox{0, 208, 88, 32}));
         }},
        {"a member who cannot act cannot open the skill list",
         {1},
         [](TMenuRig& r) { r.Run(1).AddState(kStateDeath); },
         "dzz",
         [](TMenuRig& r) {
             // The command itself is accepted; the refusal comes at the member, and the choice of
             // a member stays open.
             EXPECT_EQ(r.scene->Screen(), TMenuScreen::Main);
             EXPECT_EQ(r.Count("sound buzzer"), 1);
             EXPECT_EQ(r.Dump()["choosing_member"], true);
         }},
        {"quit's no goes back, cancel on the main screen leaves for the map",
         {1},
         {},
         "dddddddd z dz",
         [](TMenuRig& r) {
             EXPECT_EQ(r.scene->Screen(), TMenuScreen::Main);
             r.Keys("x");
             EXPECT_EQ(r.system.Scene, kSceneField);
             EXPECT_FALSE(r.scene->Opened());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TMenuRig rig;
        rig.Begin(c.members, [&] {
            if (c.before) {
                c.before(rig);
            }
        });
        rig.Keys(c.keys);
        c.check(rig);
    }
}

TEST(TQorMenuScene, QuitYesFadesTheMusicAndRestartsTheGame) {
    TMenuRig rig;
    rig.Begin({1});
    rig.Keys("u");
    rig.Keys("z");
    ASSERT_EQ(rig.scene->Screen(), TMenuScreen::Quit);
    // Both windows are centred on x = 160. The widths fit six pixels a letter plus 16 for the
    // frame: "Yes" gives 3 * 6 + 16 = 34, and the ten characters of the question give 76.
    EXPECT_EQ(Bounds(rig.scene->EndWindow()), (TBox{160 - 17, 120, 34, 48}));
    EXPECT_EQ(Bounds(rig.scene->EndWindow().TitleWindow()), (TBox{160 - 38, 72, 76, 32}));
    // The exception passes out of Update through Keys, so the empty frame that normally follows a
    // tap is not run.
    EXPECT_THROW(rig.Keys("z"), EVantorDrawReset);
    EXPECT_EQ(rig.Count("fade out music 400"), 1);
    EXPECT_FALSE(rig.scene->Opened());
}

// The preview really changes the actor's equipment, so cancelling has to restore every slot as
// well as the bag. The axe needs both hands, which makes the shield slot change along with the
// weapon slot and shows whether both come back.
TEST(TQorMenuScene, TheEquipmentPreviewIsUndoneExactlyOnCancel) {
    TMenuRig rig;
    rig.Begin({1}, [&] {
        TQorgPlayerItem& hero = rig.Run(1);
        rig.party->AddItem(kSword, 1);
        rig.party->AddItem(kShield, 1);
        // Putting an item on takes it out of the bag, so only the axe is left there when the menu
        // opens.
        hero.ChangeEquipment(0, kSword);
        hero.ChangeEquipment(1, kShield);
        rig.party->AddItem(kAxe, 1);
    });
    const auto before = rig.Equipment(1);
    const int32_t attack = rig.Run(1).GetAttack();
    rig.Keys("ddzz"); // equipment for the hero
    ASSERT_EQ(rig.scene->Screen(), TMenuScreen::Equipment);
    EXPECT_EQ(Bounds(rig.scene->EquipWindow()), (TBox{0, 128, 320, 112}));
    EXPECT_EQ(Bounds(rig.scene->EquipWindow().Stats()), (TBox{0, 32, 124, 96}));
    EXPECT_EQ(Bounds(rig.scene->EquipWindow().Slots()), (TBox{124, 32, 196, 96}));
    EXPECT_EQ(rig.scene->EquipWindow().ItemCount(), 2) << "the axe and the blank entry";
    rig.Keys("z"); // weapon slot: the list takes over and previews the axe
    ASSERT_TRUE(rig.scene->EquipListActive());
    rig.Keys(" ");
    // A frame without input must leave the preview standing.
    rig.Frame({});
    EXPECT_EQ(rig.Run(1).EquipmentAt(0), kAxe);
    EXPECT_EQ(rig.Run(1).EquipmentAt(1), 0) << "two hands: the preview drops the shield";
    EXPECT_GT(rig.Run(1).GetAttack(), attack);
    const TQorEquipSubWindow1& stats = rig.scene->EquipWindow().Stats();
    EXPECT_TRUE(TextColours(stats.Sheet(), TRect::Bounds(92, 24, 24, 16)).contains(2))
        << "a higher attack shows in colour 2";
    rig.Keys("r"); // the blank entry: the preview takes the sword away
    EXPECT_EQ(rig.Run(1).EquipmentAt(0), 0);
    rig.Keys("x");
    EXPECT_FALSE(rig.scene->EquipListActive());
    EXPECT_EQ(rig.Equipment(1), before);
    EXPECT_EQ(rig.Run(1).GetAttack(), attack);
    EXPECT_EQ(rig.party->ItemCount(kAxe), 1);
    // The shield is worn again, so a copy in the bag would mean that the preview had doubled it.
    EXPECT_EQ(rig.party->ItemCount(kShield), 0);

    rig.Keys("zz"); // now for real: the axe goes on, sword and shield go to the bag
    EXPECT_EQ(rig.Run(1).EquipmentAt(0), kAxe);
    EXPECT_EQ(rig.Run(1).EquipmentAt(1), 0);
    EXPECT_EQ(rig.party->ItemCount(kSword), 1);
    EXPECT_EQ(rig.party->ItemCount(kShield), 1);
    EXPECT_EQ(rig.party->ItemCount(kAxe), 0);
}

// Calls the static ApplySkill directly, so no scene is created and Frame or Dump must not be used
// here. The revival itself gives 1 HP and the rest adds the value less 1: 1 + 29 = 30 for the HP
// skill, and 1 + (50 percent of 100) - 1 = 50 for the other.
TEST(TQorMenuScene, ARevivingSkillStandsTheTargetUpAtOneThenHealsTheRest) {
    const struct {
        const char* what;
        bool affectsHp;
        int32_t power;
        int32_t hp; // after the revival
    } cases[] = {
        {"HP skill: 1, then value - 1", true, 30, 30},
        {"no HP effect: 1, then value percent of max HP - 1", false, 50, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TMenuRig rig;
        TQorSkillItem& raise = rig.Skill(kRaise);
        raise.AffectHp = c.affectsHp;
        raise.BasePower = c.power;
        rig.Start();
        rig.system.Scene = kSceneMenu;
        TQorgPlayerItem& target = rig.Run(2);
        target.AddState(kStateDeath);
        // The death state alone brings HP to 0, the starting point both sums rely on.
        ASSERT_EQ(target.FHp, 0);
        EXPECT_TRUE(TQorMenuScene::ApplySkill(raise, rig.Run(1), target));
        EXPECT_EQ(target.FHp, c.hp);
        EXPECT_FALSE(TQorMenuScene::ApplySkill(raise, rig.Run(1), rig.Run(3)))
            << "a living target at full HP gains nothing";
    }
}
