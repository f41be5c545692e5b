/*
 * Saves a running game to bytes or files, loads it back and checks that the state survives, that
 * damaged data is refused and that a failed save leaves the old file intact. Most tests build a
 * rig from a shared setup, and several first change much of its state so that a lost value shows
 * up. The save object works directly on the rig's run-time objects, so loading changes the rig. A
 * new game between saving and loading makes sure that the values checked come from the file. The
 * clock is fixed, so saving the same state twice gives the same bytes.
 */
#include "game/DSaveData.h"

#include "game/CommandRig.h"
#include "game/LGD_Event.h"
#include "game/LGD_Party.h"
#include "game/LGD_Scripter.h"
#include "game/LGD_Ship.h"
#include "support/TempDir.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using commandrig::Line;
using commandrig::Script;
using commandrig::TCommandRig;
using commandrig::TRigSetup;
using TBytes = std::vector<uint8_t>;

const double kSavedAt = SaveTimestamp(2024, 5, 6, 7, 8, 9, 10);

// With the real time in the summary, two saves of one state could differ and the byte comparisons
// below would fail.
TSaveClock FixedClock() {
    return [] { return kSavedAt; };
}

TSaveObjects ObjectsOf(TCommandRig& rig) {
    return rig.Objects().SaveObjects();
}

// A game of four actors, a parallel common event and a parallel map event that both wait long.
TRigSetup RichSetup() {
    TRigSetup setup;
    setup.DataBase = [](TQorDataBase& db) {
        db.Players().Fill(4);
        for (int i = 1; i <= 4; ++i) {
            db.Players().ItemById(i).Name = "Actor" + std::to_string(i);
            db.Players().ItemById(i).FaceName = "Face" + std::to_string(i);
            db.Players().ItemById(i).FaceIndex = i;
        }
        db.System().PartyActors = {1, 2};
        db.System().PartyCount = 2;
        db.Items().Fill(10);
        db.Items().ItemById(2).ItemType = 1; // a weapon
        db.Skills().Fill(10);
        db.Statuses().Fill(4);
        db.Switches().Fill(10);
        db.Variables().Fill(10);
        db.CommonEvents().Clear();
        TQorCommonEventItem& common = db.CommonEvents().AddNext();
        common.Trigger = TQorCommonEventItem::kTriggerParallel;
        // A wait of 1 lasts six frames, so the first of these takes about 600. Both parallel
        // scripts are thus still in the middle of a wait when a test saves.
        common.Script = Script({Line(ScriptCode::kWait, {100}), Line(ScriptCode::kWait, {100})});
        db.System().SaveCount = 4;
    };
    setup.Map = [](TQorMap& map, int id) {
        // Map 1 gets 11 and map 2 gets 12. The test with an edited map raises the number by one to
        // mark the change.
        map.SaveCount = 10 + id;
        TQorEventItem& event = map.Events.FindOrAdd(1);
        // The position of a freshly entered map. The test with an edited map tells a reset event
        // from a restored one by this 8.
        event.X = 8;
        event.Y = 3;
        TQorEventPageItem& page = event.Pages.FindOrAdd(1);
        page.Trigger = kTriggerParallel;
        page.Script = Script({Line(ScriptCode::kWait, {100}), Line(ScriptCode::kWait, {100})});
    };
    return setup;
}

// Everything the save file holds changed from the new game.
void Enrich(TCommandRig& rig) {
    TGameObjects& o = rig.Objects();
    TQorgSystem& system = rig.System();
    system.SetSwitch(5, 1);
    system.SetVariable(7, -123456);
    system.SetVariable(2, 99);
    TPictureShow show;
    show.Name = "Sun";
    show.X = 100;
    show.Y = 60;
    show.Zoom = 150;
    o.Pictures().ItemAt(3).Show(show);
    TPictureMove move;
    move.X = 200;
    // Longer than the 20 frames run at the end, so the picture is still moving when the game is
    // saved.
    move.Frames = 90;
    o.Pictures().ItemAt(3).MoveTo(move);
    o.Screen().SetTone(50, 60, 70, 80, 30);
    TQorgPlayerItem& hero = o.Players().Actor(1);
    hero.SetName("Hero");
    hero.LearnSkill(3);
    hero.LearnSkill(7);
    hero.ChangeEquipment(0, 0);
    // Three are added and one is then worn, so two remain in the bag. The slot is emptied
    // beforehand, so nothing else is in it.
    o.PartyInfo().AddItem(2, 3);
    hero.ChangeEquipment(0, 2);
    o.Players().Actor(3).SetName("\xc7\xd1"); // 한
    o.PartyInfo().AddMember(3);
    o.PartyInfo().GainGold(1234);
    o.PartyInfo().SetTimer(1, 30);
    o.PartyInfo().StartTimer(1, true, false);
    o.Teleport().Set(2, 4, 4, true, 6);
    TQorgShip& airship = o.Vehicle(kVehicleAirship);
    // The airship is put on the party's own tile, which lets the party board it there.
    airship.SetPosition(1, o.Party().X(), o.Party().Y());
    // A failed assertion here returns from this function only; the calling test still goes on.
    ASSERT_TRUE(o.Party().TryVehicle());
    rig.Run({Line(ScriptCode::kWait, {50})}, 20); // the parallel scripts wait as well
}

TEST(TQorgSaveData, RichStateSavedLoadedAndSavedAgainIsByteForByteTheSame) {
    TCommandRig rig(RichSetup());
    Enrich(rig);
    TQorgSaveData save(ObjectsOf(rig), FixedClock(), GameGlobals());
    const TBytes saved = save.SaveToBytes();

    // Without this reset the checks after loading would pass even if loading did nothing. The
    // assertion below proves that the reset worked.
    rig.NewGame(); // everything back to the start
    ASSERT_EQ(rig.System().GetSwitch(5), 0);
    save.LoadFromBytes(saved, "test");

    TGameObjects& o = rig.Objects();
    EXPECT_EQ(rig.System().GetSwitch(5), 1);
    EXPECT_EQ(rig.System().GetVariable(7), -123456);
    EXPECT_EQ(o.Pictures().ItemAt(3).Name(), "Sun");
    EXPECT_GT(o.Pictures().ItemAt(3).MoveFrames(), 0);
    EXPECT_EQ(o.Players().Actor(1).GetName(), "Hero");
    EXPECT_TRUE(o.Players().Actor(1).KnowsSkill(7));
    EXPECT_EQ(o.Players().Actor(1).EquipmentAt(0), 2);
    EXPECT_EQ(o.PartyInfo().MemberCount(), 3);
    EXPECT_EQ(o.PartyInfo().ItemCount(2), 2);
    EXPECT_TRUE(o.PartyInfo().Timer(1).Running);
    EXPECT_TRUE(o.Teleport().Has(2));
    EXPECT_TRUE(o.Party().Aboard());
    EXPECT_EQ(o.Party().VehicleKind(), kVehicleAirship);
    EXPECT_TRUE(o.Scripter().IsRunning());
    EXPECT_TRUE(o.Events().Find(1).Scripter().IsRunning()) << "the parallel event resumes";
    EXPECT_TRUE(o.CommonEvents().ItemAt(0).Scripter().IsRunning());
    // Compared before any frame runs, because a frame would move waits and pictures on and change
    // the bytes.
    EXPECT_EQ(save.SaveToBytes(), saved);

    rig.Frames(2); // and the game goes on from there
}

// The section ids and the byte offsets where each section's payload starts and ends.
struct TSection {
    int32_t Id;
    size_t Head, Start, End; // the section's id, its payload, the byte after it
};

std::vector<TSection> Sections(const TBytes& bytes) {
    TCatalogReader reader(bytes, "test");
    // An expectation is used because this function returns a value, and the fatal assertions work
    // only in functions that return nothing.
    EXPECT_EQ(reader.ReadCountedString(), kSaveDataSignature);
    std::vector<TSection> sections;
    while (!reader.AtEnd()) {
        const size_t head = reader.Position();
        const int32_t id = reader.ReadCompressedInteger();
        const auto length = static_cast<size_t>(reader.ReadCompressedInteger());
        // Id and length are stored in a variable number of bytes, so the payload's start is taken
        // from the reader after both were read, and before the payload is skipped.
        sections.push_back({id, head, reader.Position(), reader.Position() + length});
        reader.ReadBytes(length);
    }
    return sections;
}

TEST(TQorgSaveData, NewGameFileHoldsTheSignatureAndFifteenSectionsInOrder) {
    TCommandRig rig;
    TQorgSaveData save(ObjectsOf(rig), FixedClock(), GameGlobals());
    const TBytes bytes = save.SaveToBytes();
    // 0x0B is the length of the eleven letters that follow, and 0x64 is 100, the id of the first
    // section. The signature thus takes 12 bytes and the sections start at offset 12.
    const TBytes signature{0x0B, 'Q', 'o', 'r', 'S', 'a', 'v', 'e', 'D', 'a', 't', 'a', 0x64};
    ASSERT_GT(bytes.size(), signature.size());
    EXPECT_TRUE(std::equal(signature.begin(), signature.end(), bytes.begin()));
    const std::vector<TSection> sections = Sections(bytes);
    ASSERT_EQ(sections.size(), 15u);
    for (size_t k = 0; k < sections.size(); ++k) {
        EXPECT_EQ(sections[k].Id, 100 + static_cast<int32_t>(k));
    }
    EXPECT_EQ(sections.back().End, bytes.size());
    const TSection& panorama = sections[12];
    // Index 12 is section 112, or 0x70. Two bytes back from the payload are its id and its length
    // of 1, each small enough for one byte, and the payload is a lone 00.
    EXPECT_EQ(TBytes(bytes.begin() + panorama.Start - 2, bytes.begin() + panorama.End),
              (TBytes{0x70, 0x01, 0x00}));
    const TSection& pictures = sections[3];
    EXPECT_EQ(bytes[pictures.Start], 50) << "all fifty pictures";
    EXPECT_EQ(bytes[pictures.Start + 1], 1);
    EXPECT_EQ(bytes[pictures.Start + 2], 0) << "a picture never shown is its id and 00";
}

TEST(TQorgSaveData, SummaryComesFromThePartyAndIsReadAlone) {
    TCommandRig rig(RichSetup());
    rig.Objects().Players().Actor(1).FHp = 42;
    TTempDir dir;
    TQorgSaveData save(ObjectsOf(rig), FixedClock(), GameGlobals());
    const std::string path = dir.Str() + "Save01.lsd";
    ASSERT_TRUE(save.SaveFile(path));

    TQorgSaveHeader header;
    ASSERT_TRUE(ReadHeaderFile(path, header));
    EXPECT_DOUBLE_EQ(header.FTimestamp, kSavedAt);
    EXPECT_EQ(header.FLeaderName, "Actor1");
    EXPECT_EQ(header.FLeaderHp, 42);
    // The index is the place in the party: place 1 is actor 2, whose face is "Face2".
    EXPECT_EQ(header.FaceNameAt(1), "Face2");
    EXPECT_EQ(header.FaceNameAt(2), "") << "a party of two has no third face";
    const TBytes bytes = ReadDataFileBytes(path);
    const TSection summary = Sections(bytes)[0];
    TCatalogReader reader(bytes, "test");
    reader.Seek(summary.Start);
    std::vector<int32_t> chunks;
    // A chunk is an id, a length and that many bytes, and id 0 ends the list. The exact list is
    // compared, so a missing, extra or misplaced chunk fails.
    for (int32_t id; (id = reader.ReadCompressedInteger()) != 0;) {
        chunks.push_back(id);
        reader.ReadBytes(static_cast<uint32_t>(reader.ReadCompressedInteger()));
    }
    EXPECT_EQ(chunks, (std::vector<int32_t>{1, 11, 12, 13, 21, 22, 23, 24}));

    // Set after the file was written, so the file still holds 0. Reading more than the summary
    // would turn the switch off again.
    rig.System().SetSwitch(1, 1);
    save.Header().Clear();
    EXPECT_TRUE(save.ReadHeaderFile(path));
    EXPECT_TRUE(save.HeaderOnly());
    EXPECT_EQ(save.Header().FLeaderName, "Actor1");
    EXPECT_EQ(rig.System().GetSwitch(1), 1) << "nothing but the summary is read";
}

TEST(TQorgSaveData, DamagedOrForeignFilesAreRefusedWithoutACrash) {
    TCommandRig rig(RichSetup());
    Enrich(rig);
    TQorgSaveData save(ObjectsOf(rig), FixedClock(), GameGlobals());
    const TBytes good = save.SaveToBytes();
    const std::vector<TSection> sections = Sections(good);
    // Only a runtime error counts as a refusal. An exception of another kind leaves the lambda and
    // fails the test.
    const auto loads = [&](const TBytes& bytes) {
        try {
            save.LoadFromBytes(bytes, "test");
            return true;
        } catch (const std::runtime_error&) {
            return false;
        }
    };
    // The foreign file is well formed, ten letters after 0x0A, but has the wrong name. 0x40
    // announces 64 letters where three follow. The last one starts section 101 with 127 bytes of
    // payload and has just one.
    const struct {
        const char* what;
        TBytes bytes;
        const char* message; // nullptr: any read error
    } refused[] = {
        {"an empty file", {}, kMsgInvalidSignature},
        {"another data file",
         {0x0A, 'L', 'c', 'f', 'M', 'a', 'p', 'U', 'n', 'i', 't'},
         kMsgInvalidSignature},
        {"a signature longer than the file", {0x40, 'Q', 'o', 'r'}, kMsgInvalidSignature},
        {"a section longer than the file",
         {0x0B, 'Q', 'o', 'r', 'S', 'a', 'v', 'e', 'D', 'a', 't', 'a', 0x65, 0x7F, 0x00},
         nullptr},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        try {
            save.LoadFromBytes(c.bytes, "test");
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& e) {
            if (c.message) {
                EXPECT_STREQ(e.what(), c.message);
            }
        }
        // Reading just the summary has to refuse the same bytes and leave the header marked as
        // unused.
        TQorgSaveHeader header;
        EXPECT_FALSE(ReadHeaderBytes(c.bytes, "test", header));
        EXPECT_FALSE(header.InUse());
    }
    // Cut anywhere: only a cut between two sections still loads (the later objects then keep
    // their new-game state).
    for (size_t cut = 13; cut < good.size(); cut += 5) {
        // A cut at 13 already splits the first section, whose id is the byte at offset 12. A
        // section's end is also the next one's head, so either match means that whole sections
        // remain.
        const bool atBoundary =
            std::any_of(sections.begin(), sections.end(),
                        [cut](const TSection& s) { return s.Head == cut || s.End == cut; });
        SCOPED_TRACE(testing::Message() << "cut at " << cut);
        EXPECT_EQ(loads(TBytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(cut))),
                  atBoundary);
    }
    // With the summary alone, the switch and the name that were changed before saving are back at
    // their new-game values, so loading does not leave old state standing.
    const TBytes headerOnly(good.begin(), good.begin() + static_cast<ptrdiff_t>(sections[0].End));
    ASSERT_TRUE(loads(headerOnly));
    EXPECT_EQ(rig.System().GetSwitch(5), 0);
    EXPECT_EQ(rig.Objects().Players().Actor(1).GetName(), "Actor1");
    // After all the refusals the same save object must still load the complete file.
    EXPECT_TRUE(loads(good));
}

TEST(TQorgSaveData, UnknownSectionsAreSkipped) {
    TCommandRig rig(RichSetup());
    Enrich(rig);
    TQorgSaveData save(ObjectsOf(rig), FixedClock(), GameGlobals());
    const TBytes good = save.SaveToBytes();
    const std::vector<TSection> sections = Sections(good);
    // The head of the second section, so the bytes are split exactly between two sections. The
    // iterators point into the good bytes and stay valid while the other vector grows.
    const auto system = good.begin() + static_cast<ptrdiff_t>(sections[1].Head);
    TBytes odd(good.begin(), system);
    odd.insert(odd.end(), {0x63, 0x02, 0xAA, 0xBB}); // 99 before the system
    odd.insert(odd.end(), system, good.end());
    odd.insert(odd.end(), {0x73, 0x01, 0x00}); // 115 after the last
    save.LoadFromBytes(odd, "test");
    EXPECT_EQ(rig.System().GetVariable(7), -123456);
    // The unknown sections are dropped on loading, so the next save is the same as if they had
    // never been there.
    EXPECT_EQ(save.SaveToBytes(), good);
}

TEST(TQorgSaveData, EditedMapOrDatabaseLeavesTheirScriptsIdle) {
    const struct {
        const char* what;
        bool editMap, editDataBase;
    } cases[] = {{"map edited", true, false}, {"database edited", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TCommandRig rig(RichSetup());
        Enrich(rig);
        TGameObjects& o = rig.Objects();
        const int partyX = o.Party().X();
        // Moves the event from its X of 8 on the map to 2, and the line below turns lower tile 5
        // into 9. Both changes go into the save.
        o.Events().Find(1).SetPosition(1, 2, 9);
        o.Map().ReplaceTile(0, 5, 9);
        TQorgSaveData save(ObjectsOf(rig), FixedClock(), GameGlobals());
        const TBytes saved = save.SaveToBytes();
        if (c.editMap) {
            const std::string path = rig.GameFolder() + TQorMap::MapFileName(1);
            TQorMap map;
            map.LoadFromFile(path);
            // The file was written with 11 and now says 12, while the game was saved under 11.
            ++map.SaveCount;
            map.SaveToFile(path);
        }
        if (c.editDataBase) {
            ++rig.DataBase().System().SaveCount;
            // The save knows four actors and one common event. The additions check that loading
            // keeps records it has no data for: actor 5 by its name, and two common events.
            rig.DataBase().Players().AddNext().Name = "Newcomer";
            rig.DataBase().CommonEvents().AddNext();
        }
        save.LoadFromBytes(saved, "test");
        EXPECT_EQ(o.Party().X(), partyX);
        EXPECT_EQ(o.Map().LowerMap(5), 9) << "the map state itself comes back";
        EXPECT_EQ(o.Events().Count(), 1);
        // After a map edit the event stands at the map's 8, otherwise at the saved 2.
        EXPECT_EQ(o.Events().Find(1).X(), c.editMap ? 8 : 2) << "events of a fresh entry";
        // The main script and the map event's script stop only when the map was edited. The common
        // event's script, checked below, stops for either edit.
        EXPECT_EQ(o.Scripter().IsRunning(), !c.editMap);
        EXPECT_EQ(o.Events().Find(1).Scripter().IsRunning(), !c.editMap);
        EXPECT_EQ(o.CommonEvents().ItemAt(0).Scripter().IsRunning(), !c.editMap && !c.editDataBase);
        if (c.editDataBase) {
            EXPECT_EQ(o.Players().Actor(5).GetName(), "Newcomer");
            EXPECT_EQ(o.CommonEvents().Count(), 2);
        }
        const std::vector<TSection> again = Sections(save.SaveToBytes());
        EXPECT_EQ(again.size(), 15u) << "one event list, not two";
    }
}

TEST(TQorgSaveData, SlotsLiveInTheGameFolderAndAMissingSlotIsNoError) {
    TCommandRig rig(RichSetup());
    TTempDir dir;
    TGameGlobals globals;
    globals.ExeFolder = dir.Str();
    TQorgSaveData save(ObjectsOf(rig), FixedClock(), globals);
    EXPECT_EQ(save.SlotFileName(3), dir.Str() + "Save03.lsd");
    rig.System().SetVariable(1, 17);
    ASSERT_TRUE(save.SaveSlot(3));
    // The new save is written under a temporary name, which must be gone once it has taken the
    // slot's place.
    EXPECT_FALSE(std::filesystem::exists(dir.Str() + "Save03.lsd.tmp"));
    rig.NewGame();
    // An empty slot is reported by returning false, whereas a damaged file throws, as the last
    // lines show.
    EXPECT_FALSE(save.LoadSlot(4));
    EXPECT_FALSE(save.ReadHeader(4));
    EXPECT_TRUE(save.ReadHeader(3));
    // Reading a summary must not load the game, so the variable is still 0 from the new game and
    // not 17.
    EXPECT_EQ(rig.System().GetVariable(1), 0);
    ASSERT_TRUE(save.LoadSlot(3));
    EXPECT_FALSE(save.HeaderOnly());
    EXPECT_EQ(rig.System().GetVariable(1), 17);
    // The length byte before the name is missing, so 'Q', which is 81, is taken as the length with
    // only ten bytes left.
    dir.Write("Save05.lsd", "QorSaveData");
    EXPECT_THROW(save.LoadSlot(5), std::runtime_error);
}

TEST(TQorgSaveData, FailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
    TCommandRig rig(RichSetup());
    TTempDir dir;
    TQorgSaveData save(ObjectsOf(rig), FixedClock(), GameGlobals());
    const std::string slot = dir.Write("Save01.lsd", "old save");
    const std::string notAFolder = dir.Write("plain-file", "x");
    // A folder with something in it cannot be replaced by renaming a file onto it, so this save
    // fails at its last step.
    std::filesystem::create_directories(dir.Str() + "Save02.lsd/inside");

    EXPECT_FALSE(save.SaveFile(notAFolder + "/Save01.lsd")) << "a folder that cannot exist";
    EXPECT_FALSE(save.SaveFile(dir.Str() + "Save02.lsd")) << "a folder in the slot's place";
    EXPECT_FALSE(std::filesystem::exists(dir.Str() + "Save02.lsd.tmp"));

    // The disk fills up half way through the new file.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the size limit raises this signal, which by default ends the process. Ignored,
    // it lets the write fail with an error that the save can handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered to 64 bytes. The hard limit stays, so the old value can be
    // put back without special rights.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later, because the limit applies to the whole process and has
    // to be lifted before anything else writes a file.
    const bool written = save.SaveFile(slot);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    const TBytes old = ReadDataFileBytes(slot);
    EXPECT_EQ(std::string(old.begin(), old.end()), "old save");
    EXPECT_FALSE(std::filesystem::exists(slot + ".tmp"));

    ASSERT_TRUE(save.SaveFile(slot));
    EXPECT_EQ(ReadDataFileBytes(slot), save.SaveToBytes());
}

TEST(TQorgSaveData, AStaleTemporaryIsRemovedWithoutBeingFollowed) {
    enum class TLeft { File, Link, Folder };
    // A file or a link left under the temporary name can be removed, so saving works. A folder
    // with something in it stays in the way, so saving fails.
    const struct {
        TLeft left;
        bool saves;
    } cases[] = {{TLeft::File, true}, {TLeft::Link, true}, {TLeft::Folder, false}};
    TCommandRig rig(RichSetup());
    TQorgSaveData save(ObjectsOf(rig), FixedClock(), GameGlobals());
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "left behind " << static_cast<int>(c.left));
        TTempDir dir;
        const std::string slot = dir.Write("Save01.lsd", "old save");
        const std::string temp = slot + ".tmp";
        const std::string elsewhere = dir.Write("elsewhere", "not ours");
        switch (c.left) {
        case TLeft::File:
            dir.Write("Save01.lsd.tmp", "half a save from a run that was killed");
            break;
        case TLeft::Link:
            // If the save opened this name without removing it first, it would write through the
            // link and overwrite the other file.
            std::filesystem::create_symlink(elsewhere, temp);
            break;
        case TLeft::Folder:
            std::filesystem::create_directories(temp + "/inside");
            break;
        }
        EXPECT_EQ(save.SaveFile(slot), c.saves);
        const TBytes now = ReadDataFileBytes(slot);
        // Where saving fails, the slot must still hold the old text, which differs from the new
        // bytes.
        EXPECT_EQ(now == save.SaveToBytes(), c.saves);
        const TBytes other = ReadDataFileBytes(elsewhere);
        EXPECT_EQ(std::string(other.begin(), other.end()), "not ours") << "never through a link";
        EXPECT_EQ(std::filesystem::is_directory(temp), c.left == TLeft::Folder);
        EXPECT_FALSE(std::filesystem::is_symlink(temp));
    }
}

TEST(TQorgSaveData, AReadOnlyGameOffersTheSavesItShipsUnlessThePlayerHasOne) {
    TCommandRig rig(RichSetup());
    TTempDir dir;
    TGameGlobals globals;
    globals.ExeFolder = dir.Str() + "game/";
    globals.SaveFolder = dir.Str() + "data/";
    globals.ExeReadOnly = true;
    std::filesystem::create_directories(globals.ExeFolder);
    std::filesystem::create_directories(globals.SaveFolder);
    TQorgSaveData save(ObjectsOf(rig), FixedClock(), globals);
    // Writes straight to the given path, so the slot rules under test have no part in preparing
    // the files. The value tells later which file was loaded.
    const auto saveWith = [&](const std::string& path, int32_t value) {
        rig.System().SetVariable(1, value);
        ASSERT_TRUE(save.SaveFile(path));
    };
    saveWith(globals.ExeFolder + "Save02.lsd", 2);
    saveWith(globals.ExeFolder + "Save03.lsd", 3);
    saveWith(globals.SaveFolder + "Save03.lsd", 33); // the player's own copy of slot 3
    // Slot 2 exists only beside the game and gives 2. Slot 3 exists in both folders, and the
    // player's 33 wins over the shipped 3. Slot 4 is in neither.
    const struct {
        int slot;
        bool found;
        int32_t value;
    } cases[] = {{2, true, 2}, {3, true, 33}, {4, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot);
        // Sets the variable back to 0, so slot 4 cannot show the value of the slot loaded before
        // it.
        rig.NewGame();
        EXPECT_EQ(save.ReadHeader(c.slot), c.found);
        EXPECT_EQ(save.LoadSlot(c.slot), c.found);
        EXPECT_EQ(rig.System().GetVariable(1), c.value);
    }
    // Saving still goes to the player's folder.
    EXPECT_EQ(save.SlotFileName(2), globals.SaveFolder + "Save02.lsd");
}

TEST(TQorgSaveData, PositionsOffTheMapComeBackOntoIt) {
    TCommandRig rig(RichSetup());
    TGameObjects& o = rig.Objects();
    TQorgSaveData save(ObjectsOf(rig), FixedClock(), GameGlobals());
    // A damaged file: numbers far off any map, near the integer limits.
    o.Party().SetPosition(1, 2000000000, -2000000000);
    o.Party().SetPanX(2147483000);
    o.Party().SetPanY(-2147483000);
    o.Events().Find(1).SetPosition(1, -2147483647, 2147483647);
    o.Vehicle(kVehicleBoat).SetPosition(1, 2147483647, 5);
    // The positions must be saved as they are, since it is loading that has to bring them back.
    const TBytes damaged = save.SaveToBytes();
    rig.NewGame();
    save.LoadFromBytes(damaged, "test");
    // Party, event and vehicle are checked alike through their common base, against the map's 20 x
    // 15 tiles.
    const TQorgCharacter* loaded[] = {&o.Party(), &o.Events().Find(1), &o.Vehicle(kVehicleBoat)};
    for (const TQorgCharacter* c : loaded) {
        EXPECT_GE(c->X(), 0);
        EXPECT_LT(c->X(), 20);
        EXPECT_GE(c->Y(), 0);
        EXPECT_LT(c->Y(), 15);
    }
    // Each coordinate goes to the nearest edge: 2000000000 becomes 19, the last column, and
    // -2000000000 becomes row 0.
    EXPECT_EQ(o.Party().X(), 19);
    EXPECT_EQ(o.Party().Y(), 0);
    // The pan is brought down from 2147483000 to at most 16777216 either way.
    EXPECT_LE(std::abs(o.Party().PanX()), 1 << 24);
    rig.Frames(3); // the game goes on from there
    rig.Tap(TKey::Right);
}

TEST(TQorgSaveData, TimestampsCountDaysFromTheLastDaysOf1899) {
    // Whole days count from 30 December 1899, and the time of day is the fraction: noon is 0.5,
    // six o'clock 0.25, and 864 ms of the day's 86400000 are 0.00001. 1 March 1900 is 2 + 31 + 28
    // = 61.
    const struct {
        int y, mo, d, h, mi, s, ms;
        double days;
    } cases[] = {
        {1899, 12, 30, 0, 0, 0, 0, 0.0},         {1900, 1, 1, 0, 0, 0, 0, 2.0},
        {1900, 3, 1, 0, 0, 0, 0, 61.0}, // 1900 was no leap year
        {2000, 1, 1, 12, 0, 0, 0, 36526.5},      {2024, 2, 29, 6, 0, 0, 0, 45351.25},
        {1970, 1, 1, 0, 0, 0, 864, 25569.00001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.mo << "-" << c.d);
        // The tolerance is under a tenth of a millisecond, so an error of a single millisecond,
        // about 1.2e-8 days, still fails.
        EXPECT_NEAR(SaveTimestamp(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms), c.days, 1e-9);
    }
}

} // namespace
