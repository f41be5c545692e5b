/*
 * Exercises the game's system state: switches and variables, the overrides laid over database
 * defaults, the order of audio calls, face and window pictures, reset, and the save record. Each
 * test builds its own rig, so no state passes from one test to the next, while the steps inside a
 * test often build on one another. Database entries are edited through a live reference, and
 * picture or music files are written to a temporary directory before the system is asked for them.
 * Audio is checked by draining a recorder and comparing the exact list of calls, order included.
 */
#include "game/LGD_System.h"

#include "data/DataBaseObj.h"
#include "engine/AssetLookup.h"
#include "gfx/VantorDraw.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/Bmp8.h"
#include "support/TempDir.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every call the system state makes, with file names reduced to their last component.
class TRecordingAudio final : public TSystemAudio {
public:
    // Calls in the order they arrived since the last Take, or since construction.
    std::vector<std::string> Calls;

    void PlayMusic(const std::string& file) override { Add("play " + Name(file)); }
    void StopMusic() override { Add("stop"); }
    void FadeInMusic(int ms) override { Add("fadein " + std::to_string(ms)); }
    void FadeOutMusic(int ms) override { Add("fadeout " + std::to_string(ms)); }
    void SetMusicVolume(int v) override { Add("volume " + std::to_string(v)); }
    void SetMusicTempo(int t) override { Add("tempo " + std::to_string(t)); }
    void SetMusicBalance(int b) override { Add("balance " + std::to_string(b)); }
    void PlaySound(const std::string& file, int volume, int tempo, int balance) override {
        Add("sound " + Name(file) + " " + std::to_string(volume) + " " + std::to_string(tempo) +
            " " + std::to_string(balance));
    }
    void ReserveSound(const std::string& file) override { Add("reserve " + Name(file)); }
    void ReleaseSound(const std::string& file) override { Add("release " + Name(file)); }

    // Hands over the recorded list and leaves an empty one behind, so each expectation sees only
    // what happened after the previous Take.
    std::vector<std::string> Take() { return std::exchange(Calls, {}); }

private:
    // Keeps the extension, so an expected "play Town.mid" also shows which file the lookup found
    // for the bare name "Town". The directory is dropped because it lies in a temporary location.
    static std::string Name(const std::string& file) {
        return std::filesystem::path(file).filename().string();
    }
    void Add(std::string call) { Calls.push_back(std::move(call)); }
};

// Sets name, fade-in and volume only. Tempo and balance stay as TQorMusic initialises them, and
// the "tempo 100" and "balance 50" calls expected further down rest on that.
TQorMusic MakeMusic(const std::string& name, int fadeIn = 0, int volume = 100) {
    TQorMusic m;
    m.Name = name;
    m.FadeIn = fadeIn;
    m.Volume = volume;
    return m;
}

// Tempo and balance are again left alone, which is why a sound made with volume 70 is expected as
// "70 100 50".
TQorSound MakeSound(const std::string& name, int volume = 100) {
    TQorSound s;
    s.Name = name;
    s.Volume = volume;
    return s;
}

// Member order matters: members are built from top to bottom and destroyed in reverse, and later
// ones are constructed from earlier ones. The system comes last because it is handed the database,
// assets, draw and audio objects.
struct TSystemRig {
    TTempDir dir;
    THeadlessPlatform platform;
    TVantorDraw draw{platform};
    TQorDataBase database;
    // The tests write their files under the first root only; nothing is ever put below "rtp/".
    TAssetLookup assets{dir.Str(), dir.Str() + "rtp/"};
    TRecordingAudio audio;
    TQorgSystem system{database, assets, draw, audio};
};

} // namespace

// Indices start at 1, so a write at index n needs a list of n entries, and reading outside the
// list gives 0 instead of failing.
TEST(TQorgSystem, SwitchesAndVariablesGrowOnWritesAndReadZeroOutside) {
    TSystemRig rig;
    TQorgSystem& s = rig.system;
    s.SetSwitch(500, 1);
    // Writing index 500 gives exactly 500 entries, with no unused entry for index 0.
    EXPECT_EQ(s.Switches().size(), 500u);
    s.SetSwitch(0, 1);    // below 1: ignored
    s.SetSwitch(-7, 1);   // never an index
    s.SetSwitch(3, 0x80); // any non-zero byte is kept as it is
    EXPECT_EQ(s.Switches().size(), 500u);
    s.SetVariable(4, -123456789);
    s.SetVariable(0, 9);

    // One index is checked against two lists of different length: 500 switches but 4 variables.
    // Index 5 is therefore a switch inside its list and a variable past the end, while 501 lies
    // beyond both.
    const struct {
        int i;
        uint8_t sw;
        int32_t var;
    } cases[] = {{-1, 0, 0},         {0, 0, 0}, {1, 0, 0},   {3, 0x80, 0},
                 {4, 0, -123456789}, {5, 0, 0}, {500, 1, 0}, {501, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.i);
        EXPECT_EQ(s.GetSwitch(c.i), c.sw);
        EXPECT_EQ(s.GetVariable(c.i), c.var);
    }
    // The loop above read variables 5, 500 and 501, so a size still at 4 shows that reading does
    // not grow the list.
    EXPECT_EQ(s.Variables().size(), 4u);

    s.Reset();
    EXPECT_TRUE(s.Switches().empty());
    EXPECT_TRUE(s.Variables().empty());
}

TEST(TQorgSystem, MusicSetterEqualToTheDatabaseLeavesNoOverride) {
    TSystemRig rig;
    TQorSystem& base = rig.database.System();
    TQorgSystem& s = rig.system;
    // Entry k must be the database field for the music kind with value k. A new kind needs its row
    // here: the array has kMusicKinds entries, and one left out would be a null member pointer
    // that the loop then dereferences.
    TQorMusic TQorSystem::*const fields[kMusicKinds] = {
        &TQorSystem::TitleMusic,   &TQorSystem::BattleMusic,  &TQorSystem::BattleEndMusic,
        &TQorSystem::InnMusic,     &TQorSystem::BoatMusic,    &TQorSystem::ShipMusic,
        &TQorSystem::AirshipMusic, &TQorSystem::GameOverMusic};
    for (int k = 0; k < kMusicKinds; ++k) {
        SCOPED_TRACE(testing::Message() << "music kind " << k);
        const auto kind = static_cast<TMusicKind>(k);
        // Volume 90 is the baseline; the override below uses 91, so that exactly one field
        // differs.
        base.*fields[k] = MakeMusic("Base" + std::to_string(k), 0, 90);
        EXPECT_EQ(s.Music(kind).Name, "Base" + std::to_string(k));

        // Equal in every field: no override, so a later change of the database applies.
        s.SetMusic(kind, base.*fields[k]);
        EXPECT_EQ(s.MusicOverride(kind).Name, "");
        (base.*fields[k]).Name = "Changed";
        EXPECT_EQ(s.Music(kind).Name, "Changed");

        // One field differs: the override is a copy.
        s.SetMusic(kind, MakeMusic("Changed", 0, 91));
        EXPECT_EQ(s.Music(kind).Name, "Changed");
        // The name is the same in the override and the database at this point, so only the volume
        // tells which of the two is returned.
        EXPECT_EQ(s.Music(kind).Volume, 91);
        (base.*fields[k]).Name = "Later";
        EXPECT_EQ(s.Music(kind).Name, "Changed");

        // Back to the database's entry clears it again.
        s.SetMusic(kind, base.*fields[k]);
        // The database entry is now "Later" with volume 90, and both values must come through once
        // the override is gone.
        EXPECT_EQ(s.Music(kind).Name, "Later");
        EXPECT_EQ(s.Music(kind).Volume, 90);
    }
    // Addresses are compared, not values: the named getter must return a reference to the same
    // entry as the getter by kind, not a copy.
    EXPECT_EQ(&s.BattleMusic(), &s.Music(TMusicKind::Battle));
    EXPECT_EQ(&s.GameOverMusic(), &s.Music(TMusicKind::GameOver));
}

// 255 stands for "no override", so the stored value is 255 both when 255 is set and when the value
// set equals the database's.
TEST(TQorgSystem, TransitionOverrideNeverHolds255) {
    TSystemRig rig;
    TQorSystem& base = rig.database.System();
    TQorgSystem& s = rig.system;
    uint8_t TQorSystem::*const fields[kTransitionKinds] = {
        &TQorSystem::TeleportEraseTransition,    &TQorSystem::TeleportShowTransition,
        &TQorSystem::BattleStartEraseTransition, &TQorSystem::BattleStartShowTransition,
        &TQorSystem::BattleEndEraseTransition,   &TQorSystem::BattleEndShowTransition};
    // Values 10 to 15, a different one for each kind, so that a getter reading the wrong field is
    // noticed.
    for (int k = 0; k < kTransitionKinds; ++k) {
        base.*fields[k] = static_cast<uint8_t>(10 + k);
    }
    // Setting 10 matches the database, so 255 is stored and 10 is still the effective value.
    // Setting 0 is a real override and must not be taken for "none"; 254 is the highest value that
    // can be stored as one.
    const struct {
        uint8_t set, stored, effective;
    } cases[] = {{4, 4, 4}, {0, 0, 0}, {255, 255, 10}, {10, 255, 10}, {254, 254, 254}};
    for (int k = 0; k < kTransitionKinds; ++k) {
        const auto kind = static_cast<TTransitionKind>(k);
        EXPECT_EQ(s.TransitionOverride(kind), 255);
        EXPECT_EQ(s.Transition(kind), 10 + k);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "kind " << k << ", set " << int(c.set));
            // The rows are written for the first kind's database value, 10.
            base.*fields[k] = 10;
            // Rows run on the same object without a reset, so the 255 row also proves that the
            // override 0 from the row before is removed.
            s.SetTransition(kind, c.set);
            EXPECT_EQ(s.TransitionOverride(kind), c.stored);
            EXPECT_EQ(s.Transition(kind), c.effective);
        }
    }
    EXPECT_EQ(s.TeleportShowTransition(), s.Transition(TTransitionKind::TeleportShow));
}

// A restart depends on the name last requested, on the force flag, and on whether the music was
// stopped or faded out since.
TEST(TQorgSystem, PlayMusicRestartsOnlyWhenItMust) {
    TSystemRig rig;
    rig.dir.Write("Music/Town.mid", "MThd");
    rig.dir.Write("Music/Field.wav", "RIFF");
    TQorgSystem& s = rig.system;
    // Drops anything recorded while the rig was being built, so the first step starts from an
    // empty list.
    rig.audio.Take();

    using TCalls = std::vector<std::string>;
    // These three calls are expected after every PlayMusic in the table, even when the music is
    // not restarted.
    const TCalls settings = {"volume 80", "tempo 100", "balance 50"};
    // Takes the first list by value and appends to that copy, so the shared settings list stays
    // unchanged for the other rows.
    auto startThen = [](TCalls start, const TCalls& rest) {
        start.insert(start.end(), rest.begin(), rest.end());
        return start;
    };
    // The steps form one sequence and can't be reordered, since each starts from the state the
    // previous one left. The lambdas run only in the loop below, so building the table plays
    // nothing. In the "names compare exactly" row, "town" differs from the current "Town" and
    // restarts the music, yet the file lookup ignores case and still finds Town.mid.
    const struct {
        const char* what;
        std::function<void()> step;
        TCalls calls;
    } steps[] = {
        {"first play", [&] { s.PlayMusic(MakeMusic("Town", 500, 80)); },
         startThen({"play Town.mid", "fadein 500"}, settings)},
        {"same name: settings only", [&] { s.PlayMusic(MakeMusic("Town", 0, 80)); }, settings},
        {"force restarts", [&] { s.PlayMusic(MakeMusic("Town", 0, 80), true); },
         startThen({"play Town.mid", "fadein 0"}, settings)},
        {"names compare exactly", [&] { s.PlayMusic(MakeMusic("town", 0, 80)); },
         startThen({"play Town.mid", "fadein 0"}, settings)},
        {"stop", [&] { s.StopMusic(); }, {"stop"}},
        {"after a stop the same name starts", [&] { s.PlayMusic(MakeMusic("town", 0, 80)); },
         startThen({"play Town.mid", "fadein 0"}, settings)},
        {"fade out", [&] { s.FadeOutMusic(1000); }, {"fadeout 1000"}},
        {"a second fade out does nothing", [&] { s.FadeOutMusic(1000); }, {}},
        {"after a fade the same name starts", [&] { s.PlayMusic(MakeMusic("town", 0, 80)); },
         startThen({"play Town.mid", "fadein 0"}, settings)},
        {"another file", [&] { s.PlayMusic(MakeMusic("Field", 0, 80)); },
         startThen({"play Field.wav", "fadein 0"}, settings)},
        {"(OFF) stops", [&] { s.PlayMusic(MakeMusic(kSoundOff, 0, 80)); },
         startThen({"stop"}, settings)},
        {"(OFF) again: settings only", [&] { s.PlayMusic(MakeMusic(kSoundOff, 0, 80)); }, settings},
        {"a missing file is still handed over", [&] { s.PlayMusic(MakeMusic("Gone", 0, 80)); },
         startThen({"play Gone", "fadein 0"}, settings)},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.step();
        EXPECT_EQ(rig.audio.Take(), step.calls);
    }
    // The name is recorded as current even though no such file was found.
    EXPECT_EQ(s.CurrentMusic.Name, "Gone");
    EXPECT_FALSE(s.MusicStopped);

    s.PlayMusic(MakeMusic(kSoundOff));
    EXPECT_EQ(s.CurrentMusic.Name, kSoundOff); // silence is recorded as what is playing
    EXPECT_FALSE(s.MusicStopped);
}

// Cursor, decision, cancel and buzzer sounds are reserved ahead of use. Changing one releases the
// old file before reserving the new one, and a sound set to off has nothing to reserve or release.
TEST(TQorgSystem, SystemSoundsKeepOneReservedChannelEach) {
    TSystemRig rig;
    TQorSystem& base = rig.database.System();
    base.CursorSound = MakeSound("Cur");
    base.DecisionSound = MakeSound("Dec");
    base.CancelSound = MakeSound(kSoundOff);
    base.BuzzerSound = MakeSound("Buz");
    TQorgSystem& s = rig.system;
    rig.audio.Take();

    s.Reset();
    EXPECT_EQ(rig.audio.Take(),
              (std::vector<std::string>{"reserve Cur", "reserve Dec", "reserve Buz"}));
    // A new game gives the channels back before taking them again.
    s.Reset();
    EXPECT_EQ(rig.audio.Take(),
              (std::vector<std::string>{"release Cur", "reserve Cur", "release Dec", "reserve Dec",
                                        "release Buz", "reserve Buz"}));

    s.SetDecisionSound(MakeSound("Dec2"));
    EXPECT_EQ(rig.audio.Take(), (std::vector<std::string>{"release Dec", "reserve Dec2"}));
    // Only a reserve is expected, because the cancel sound was off until now and held no channel.
    s.SetCancelSound(MakeSound("Can2"));
    EXPECT_EQ(rig.audio.Take(), (std::vector<std::string>{"reserve Can2"}));
    s.SetDecisionSound(base.DecisionSound); // back to the database's: no override
    EXPECT_EQ(s.SoundOverride(TSoundKind::Decision).Name, "");
    EXPECT_EQ(rig.audio.Take(), (std::vector<std::string>{"release Dec2", "reserve Dec"}));
    // The other sounds reserve nothing.
    s.SetItemSound(MakeSound("Itm"));
    EXPECT_TRUE(rig.audio.Take().empty());

    // Three plays but two expected calls: the off entry never reaches the audio layer. The last
    // play goes by kind and must pick up the "Itm" override set above.
    s.PlaySound(MakeSound(kSoundOff));
    s.PlaySound(MakeSound("Hit", 70));
    s.PlaySound(TSoundKind::Item);
    EXPECT_EQ(rig.audio.Take(),
              (std::vector<std::string>{"sound Hit 70 100 50", "sound Itm 100 100 50"}));

    // The window host plays the effective sounds.
    const struct {
        TSystemSound sound;
        const char* call;
    } host[] = {{TSystemSound::Cursor, "sound Cur 100 100 50"},
                {TSystemSound::Decision, "sound Dec 100 100 50"},
                {TSystemSound::Cancel, "sound Can2 100 100 50"},
                {TSystemSound::Buzzer, "sound Buz 100 100 50"}};
    // Cancel must play its override "Can2", while decision is back to the database's "Dec" after
    // its override was cleared.
    for (const auto& c : host) {
        SCOPED_TRACE(c.call);
        s.WindowHost().PlaySystemSound(c.sound);
        EXPECT_EQ(rig.audio.Take(), (std::vector<std::string>{c.call}));
    }
}

TEST(TQorgSystem, SystemGraphicOverrideFallsBackToTheDatabase) {
    TSystemRig rig;
    TQorSystem& base = rig.database.System();
    // Base is filled with index 5 and Other with index 6, so reading one pixel is enough to tell
    // which picture is loaded.
    const std::vector<uint8_t> skin(160 * 80, 5);
    rig.dir.Write("System/Base.bmp", Bmp8(160, 80, skin));
    rig.dir.Write("System/Other.bmp", Bmp8(160, 80, std::vector<uint8_t>(160 * 80, 6)));
    base.SystemName = "Base";
    base.WindowTiled = 1;
    base.FontChoice = 0;
    TQorgSystem& s = rig.system;
    // The rig built the system before this database entry was filled in, so the state is reset
    // before the picture is checked.
    s.Reset();
    EXPECT_EQ(s.SystemName(), "Base");
    EXPECT_TRUE(s.SystemGraphic().Tiled());
    EXPECT_EQ(s.SystemGraphic().System().Row(0)[0], 5);

    // Name, tiling and font all differ from the database here, so each getter has to show the
    // override's value.
    s.SetSystemGraphic("Other", 0, 1);
    EXPECT_EQ(s.SystemGraphicName, "Other");
    EXPECT_EQ(s.WindowTiled(), 0);
    EXPECT_EQ(s.FontChoice(), 1);
    EXPECT_FALSE(s.SystemGraphic().Tiled());
    EXPECT_EQ(s.SystemGraphic().FontChoice(), 1);
    EXPECT_EQ(s.SystemGraphic().System().Row(0)[0], 6);

    // All three equal to the database's: the override is cleared.
    s.SetSystemGraphic("Base", 1, 0);
    EXPECT_EQ(s.SystemGraphicName, "");
    // This is the stored override field, not the effective mode: the database still says 1 at this
    // point.
    EXPECT_EQ(s.SystemGraphicTiled, 0);
    EXPECT_EQ(s.SystemGraphic().System().Row(0)[0], 5);
    base.WindowTiled = 0; // the effective mode follows the database again
    EXPECT_EQ(s.WindowTiled(), 0);

    // A system graphic that is not there raises its error.
    EXPECT_THROW(s.SetSystemGraphic("Missing", 0, 0), std::exception);
}

TEST(TQorgSystem, LoadFaceTakesTheCellOfItsIndex) {
    TSystemRig rig;
    // 4 x 4 cells of 48 x 48; cell c is index 10 + c with index 200 in its top-left pixel.
    std::vector<uint8_t> faces(192 * 192);
    for (int y = 0; y < 192; ++y) {
        for (int x = 0; x < 192; ++x) {
            // Cells count left to right, then down. Pixel x 50, y 100 gives 100 / 48 * 4 + 50 / 48
            // = 2 * 4 + 1 = cell 9, which is filled with index 19.
            const int cell = y / 48 * 4 + x / 48;
            // Plain cells use 10 to 25, so the marker 200 can't be mistaken for a cell's own
            // value.
            faces[y * 192 + x] = static_cast<uint8_t>(x % 48 == 0 && y % 48 == 0 ? 200 : 10 + cell);
        }
    }
    rig.dir.Write("FaceSet/Hero.bmp", Bmp8(192, 192, faces));
    TQorgSystem& s = rig.system;
    const struct {
        int index;
        bool flipped;
        int cell;
    } cases[] = {{0, false, 0}, {5, false, 5}, {15, true, 15}, {3, true, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index);
        s.FaceName = "Hero";
        s.FaceIndex = c.index;
        s.FaceFlipped = c.flipped;
        // LoadFace works from the three fields, so they are set before the call.
        s.LoadFace();
        const TVantorSheet& face = s.FaceSheet();
        ASSERT_EQ(face.Width(), 48);
        ASSERT_EQ(face.Height(), 48);
        EXPECT_TRUE(face.Transparent());
        // Flipping is horizontal only: the marker moves from column 0 to column 47 but stays in
        // row 0. The opposite corner then shows the plain value, for example 25 for cell 15, which
        // proves the right cell was cut out.
        EXPECT_EQ(face.Row(0)[c.flipped ? 47 : 0], 200);
        EXPECT_EQ(face.Row(47)[c.flipped ? 0 : 47], 10 + c.cell);
    }
    // Beyond the picture (or before it) nothing is copied; nothing is read outside it either.
    for (int index : {16, -1}) {
        SCOPED_TRACE(testing::Message() << "index " << index);
        // Index 16 would be the first cell of a fifth row, starting at y = 192, just below the
        // picture. The sheet still held the face of index 3 before this, so an empty result also
        // shows that the old face is gone.
        s.FaceIndex = index;
        s.FaceFlipped = false;
        s.LoadFace();
        EXPECT_TRUE(s.FaceSheet().IsRectEmpty(s.FaceSheet().BoundsRect()));
    }

    // Having no face name is a normal state that gives an empty sheet, whereas a name without a
    // file throws.
    s.FaceName.clear();
    s.LoadFace();
    EXPECT_TRUE(s.FaceSheet().IsRectEmpty(s.FaceSheet().BoundsRect()));

    s.FaceName = "NoSuchFace";
    EXPECT_THROW(s.LoadFace(), std::exception);

    // Shown only with a name and while an event message is open.
    s.FaceName = "Hero";
    s.EventMessage = false;
    EXPECT_FALSE(s.FaceVisible());
    s.EventMessage = true;
    EXPECT_TRUE(s.FaceVisible());
    s.FaceName.clear();
    EXPECT_FALSE(s.FaceVisible());
}

// The fields are first moved away from their starting values, so one that Reset forgets would show
// up. MemorizedMusic is the exception: it is checked without having been changed.
TEST(TQorgSystem, ResetRestoresTheNewGameState) {
    TSystemRig rig;
    TQorgSystem& s = rig.system;
    s.Scene = 3;
    s.FrameCount = 99;
    s.MessagePosition = 0;
    s.MessageAutoPosition = false;
    s.MenuAllowed = false;
    s.LastSaveSlot = 9;
    s.BattleTerrain = 4;
    s.CurrentMusic.Name = "X";
    s.SetBattleMusic(MakeMusic("Y"));
    s.SetEscapeSound(MakeSound("Z"));
    s.SetBattleEndShowTransition(7);
    s.SetSystemGraphic("", 1, 1);
    s.Reset();

    EXPECT_EQ(s.Scene, 0);
    EXPECT_EQ(s.FrameCount, 0);
    EXPECT_EQ(s.MessagePosition, 2);
    EXPECT_TRUE(s.MessageAutoPosition);
    EXPECT_TRUE(s.MenuAllowed);
    EXPECT_EQ(s.LastSaveSlot, 1);
    EXPECT_EQ(s.BattleTerrain, 0);
    // Silence after a reset is stored as the off name, the same way as when off is played.
    EXPECT_EQ(s.CurrentMusic.Name, kSoundOff);
    EXPECT_EQ(s.MemorizedMusic.Name, kSoundOff);
    EXPECT_EQ(s.MusicOverride(TMusicKind::Battle).Name, "");
    EXPECT_EQ(s.SoundOverride(TSoundKind::Escape).Name, "");
    EXPECT_EQ(s.TransitionOverride(TTransitionKind::BattleEndShow), 255);
    EXPECT_EQ(s.SystemGraphicTiled, 0);
}

TEST(TQorgSystem, SaveRecordRoundTripsAndDistrustsItsCounts) {
    TSystemRig rig;
    TQorgSystem& s = rig.system;
    s.Scene = 5;
    s.FrameCount = 12345;
    s.SetSwitch(3, 1);
    s.SetVariable(2, -5);
    s.MessagePosition = 1;
    s.FaceName = "";
    s.SetBattleMusic(MakeMusic("Boss", 300, 70));
    s.SetTransition(TTransitionKind::TeleportShow, 9);
    s.MemorizedMusic = MakeMusic("Memo");
    s.BattleTerrain = 8; // not saved
    TCatalogWriter writer;
    s.SaveToStream(writer);

    // Loading goes into a fresh rig with its own database, so the values expected below can only
    // come from the stream or from defaults.
    TSystemRig other;
    TCatalogReader reader(writer.Bytes(), "save");
    other.system.LoadFromStream(reader);
    TQorgSystem& t = other.system;
    EXPECT_EQ(t.Scene, 5);
    EXPECT_EQ(t.FrameCount, 12345);
    // Only switch 3 was written; the two before it were filled with 0 when the list grew, and they
    // are saved along with it.
    EXPECT_EQ(t.Switches(), (std::vector<uint8_t>{0, 0, 1}));
    EXPECT_EQ(t.Variables(), (std::vector<int32_t>{0, -5}));
    EXPECT_EQ(t.MessagePosition, 1);
    EXPECT_EQ(t.BattleMusic().Name, "Boss");
    EXPECT_EQ(t.BattleMusic().FadeIn, 300);
    EXPECT_EQ(t.MusicOverride(TMusicKind::Title).Name, ""); // empty names survive the trip
    // No title override was saved, so the effective music comes from the new rig's database, where
    // it is off.
    EXPECT_EQ(t.Music(TMusicKind::Title).Name, kSoundOff);
    EXPECT_EQ(t.TransitionOverride(TTransitionKind::TeleportShow), 9);
    EXPECT_EQ(t.TransitionOverride(TTransitionKind::TeleportErase), 255);
    EXPECT_EQ(t.MemorizedMusic.Name, "Memo");
    EXPECT_EQ(t.BattleTerrain, 0);

    // A count chunk larger than its array neither grows the array nor allocates for the lie.
    TCatalogWriter lying;
    lying.WriteCompressedInteger(31); // switch count
    // Claims 2147483647 switches, while the array that follows holds two bytes.
    lying.WriteCompressedInteger(0x7FFFFFFF, true);
    lying.WriteCompressedInteger(32); // switches
    lying.WriteCompressedInteger(2);
    lying.WriteByte(1);
    lying.WriteByte(1);
    lying.WriteCompressedInteger(33); // variable count, smaller than its array
    lying.WriteCompressedInteger(1, true);
    lying.WriteCompressedInteger(34);
    // Eight bytes are two 32-bit variables, one more than the count of 1 announced before them.
    lying.WriteCompressedInteger(8);
    for (int i = 0; i < 8; ++i) {
        // Equal bytes give 0x07070707 in either byte order, so the check does not depend on it.
        lying.WriteByte(7);
    }
    // A zero in the place of the next chunk id closes the record.
    lying.WriteByte(0);
    TCatalogReader lies(lying.Bytes(), "save");
    // The target still holds three switches and two variables from the first load, so the results
    // also show that loading replaces the lists instead of merging into them.
    t.LoadFromStream(lies);
    // The smaller of count and array length wins: two switches here because the array ends, and
    // one variable below because the count says so.
    EXPECT_EQ(t.Switches(), (std::vector<uint8_t>{1, 1}));
    EXPECT_EQ(t.Variables(), (std::vector<int32_t>{0x07070707}));
}
