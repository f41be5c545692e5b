/*
 * Checks the actor and class records, which share much of their chunk layout, so many tests feed
 * the same bytes to both. Plain fields are driven from tables by CheckChunkTable, while the
 * parameter curves, equipment, battle commands and rank sets have tests with hand-built blocks.
 * WordsLe builds those blocks and Contains finds them inside a saved record. FillActor supplies
 * one well-filled actor for the round trip and the truncation test. The limit on rank sets
 * outlives a single call, so it is set through a scope object and checked again afterwards.
 */
#include "data/LD_Player.h"

#include "data/CatalogJson.h"
#include "data/LD_Job.h"
#include "support/RecordBytes.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace record_bytes;
using nlohmann::json;

// Selects how a row's test value is stored and what JSON value is expected back.
enum class TRowKind { Integer, Boolean, Text };

// One row of a record's chunk table as the file format gives it. Set counts are checked with
// their data elsewhere: a count alone is cut to its data when written.
struct TChunkRow {
    int Id;
    // Must be the exact JSON key, because the check looks the field up by it. It also labels
    // failures.
    const char* Name;
    TRowKind Kind;
    // Not read for text rows. Their default is only checked by the key being absent from a fresh
    // record's JSON.
    int32_t Default; // integers; booleans 0 or 1
};

// Each row's chunk, stored alone with a value other than the default, lands in the named field
// and in no other; the default stored explicitly reads as a fresh record and is left out again.
template <class TRecord> void CheckChunkTable(std::span<const TChunkRow> rows) {
    for (const TChunkRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TRecord fresh;
        const json freshJson = RecordToJson(fresh);
        // JSON leaves out fields that hold their default, so a key that is present here means the
        // row's default and the record's disagree.
        EXPECT_FALSE(freshJson.contains(row.Name)) << "a fresh record holds the default";

        TBytes payload;
        json expected;
        switch (row.Kind) {
        case TRowKind::Integer:
            // Adding 5 always moves away from the default, for example 99 becomes 104 for
            // MaxLevel.
            payload = IntegerPayload(row.Default + 5);
            expected = row.Default + 5;
            break;
        case TRowKind::Boolean:
            // Stores the opposite of the default: CriticalEnabled defaults to 1, so the payload is
            // 0 and false is expected.
            payload = {static_cast<uint8_t>(row.Default ? 0 : 1)};
            expected = row.Default == 0;
            break;
        case TRowKind::Text:
            payload = {'a', 'b', 'c'};
            expected = "abc";
            break;
        }
        TRecord loaded;
        Load(loaded, OneChunk(row.Id, payload));
        json loadedJson = RecordToJson(loaded);
        // This has to stop the check before the lookup below, because indexing a non-const JSON
        // object with a missing key would insert a null. It leaves the function, so the remaining
        // rows are not tried.
        ASSERT_TRUE(loadedJson.contains(row.Name));
        EXPECT_EQ(loadedJson[row.Name], expected);
        // With the tested field removed, the rest must match a fresh record. This catches a chunk
        // that also changes a second field.
        loadedJson.erase(row.Name);
        EXPECT_EQ(loadedJson, freshJson);

        if (row.Kind != TRowKind::Text) {
            TRecord stored;
            Load(stored, OneChunk(row.Id, row.Kind == TRowKind::Integer
                                              ? IntegerPayload(row.Default)
                                              : TBytes{static_cast<uint8_t>(row.Default)}));
            // Comparing saved bytes shows that a default read from an explicit chunk is not
            // written back.
            EXPECT_EQ(Save(stored), Save(fresh));
        }
    }
}

// Writes each value low byte first in the given width and drops the higher bytes, so 300 in four
// bytes is 2C 01 00 00 and 65000 in two is E8 FD. The cast to unsigned comes before the shift so
// that -1 gives FF in every byte.
TBytes WordsLe(std::span<const int32_t> values, size_t width) {
    TBytes bytes;
    for (const int32_t v : values) {
        for (size_t b = 0; b < width; ++b) {
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b)));
        }
    }
    return bytes;
}

// Matches at any offset and knows nothing of chunk borders, so callers search for sequences long
// or distinct enough to mean something.
bool Contains(const TBytes& haystack, const TBytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

TEST(TQorPlayerItem, ChunkTableMatchesTheFormat) {
    // The curve, equipment, skill, rank and battle command chunks are not single values and have
    // no row here; other tests cover them.
    const TChunkRow rows[] = {
        {1, "Name", TRowKind::Text, 0},
        {2, "Title", TRowKind::Text, 0},
        {3, "CharSetName", TRowKind::Text, 0},
        {4, "CharIndex", TRowKind::Integer, 0},
        {5, "Translucent", TRowKind::Boolean, 0},
        {7, "InitialLevel", TRowKind::Integer, 1},
        {8, "MaxLevel", TRowKind::Integer, 99},
        {9, "CriticalEnabled", TRowKind::Boolean, 1},
        {10, "CriticalRate", TRowKind::Integer, 30},
        {15, "FaceName", TRowKind::Text, 0},
        {16, "FaceIndex", TRowKind::Integer, 0},
        {21, "TwoWeapons", TRowKind::Boolean, 0},
        {22, "FixedEquipment", TRowKind::Boolean, 0},
        {23, "AutoBattle", TRowKind::Boolean, 0},
        {24, "SuperGuard", TRowKind::Boolean, 0},
        {41, "ExpBase", TRowKind::Integer, 300},
        {42, "ExpInflation", TRowKind::Integer, 300},
        {43, "ExpCorrection", TRowKind::Integer, 0},
        {56, "UnarmedAnimationId", TRowKind::Integer, 1},
        {57, "ClassId", TRowKind::Integer, 0},
        {58, "Reserved3A", TRowKind::Integer, 0},
        {59, "BattleX", TRowKind::Integer, 220},
        {60, "BattleY", TRowKind::Integer, 120},
        {62, "BattlerAnimationId", TRowKind::Integer, 1},
        {64, "Reserved40", TRowKind::Integer, 0},
        {66, "RenameSkillCommand", TRowKind::Boolean, 0},
        {67, "SkillCommandName", TRowKind::Text, 0},
    };
    CheckChunkTable<TQorPlayerItem>(rows);
}

TEST(TQorJobItem, ChunkTableMatchesTheFormat) {
    // Chunk 2 is Reserved02 here but Title in the actor table, so the tables cannot be merged
    // although many ids agree.
    const TChunkRow rows[] = {
        {1, "Name", TRowKind::Text, 0},
        {2, "Reserved02", TRowKind::Text, 0},
        {21, "TwoWeapons", TRowKind::Boolean, 0},
        {22, "FixedEquipment", TRowKind::Boolean, 0},
        {23, "AutoBattle", TRowKind::Boolean, 0},
        {24, "SuperGuard", TRowKind::Boolean, 0},
        {41, "ExpBase", TRowKind::Integer, 300},
        {42, "ExpInflation", TRowKind::Integer, 300},
        {43, "ExpCorrection", TRowKind::Integer, 0},
        {62, "BattlerAnimationId", TRowKind::Integer, 1},
    };
    CheckChunkTable<TQorJobItem>(rows);
}

TEST(TQorPlayerLearningItem, ChunkTableMatchesTheFormat) {
    const TChunkRow rows[] = {
        {1, "Level", TRowKind::Integer, 1},
        {2, "SkillId", TRowKind::Integer, 1},
    };
    CheckChunkTable<TQorPlayerLearningItem>(rows);
    // Both learning records must follow the same table, so one set of rows serves the two types.
    CheckChunkTable<TQorJobLearningItem>(rows);
}

TEST(TQorPlayerItem, ParametersWithoutChunkAreOnesWithNoSp) {
    TQorPlayerItem actor;
    actor.Parameters[7] = 500;
    // A lone end mark is a complete record with no chunks, so what is read below comes from the
    // defaults.
    Load(actor, {0x00});
    TQorJobItem job;
    Load(job, {0x00});
    for (int level : {1, 50, 99}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        for (int p = 0; p < kParamCount; ++p) {
            // Parameter 1 is the SP curve and defaults to 0, while the other parameters default to
            // 1.
            EXPECT_EQ(actor.ParamAt(p, level), p == 1 ? 0 : 1) << "parameter " << p;
            EXPECT_EQ(job.ParamAt(p, level), p == 1 ? 0 : 1) << "parameter " << p;
        }
    }
}

TEST(TQorPlayerItem, ParamAtReadsTheCurveBlock) {
    // Each value names its place: 100 * parameter + level, and agility at 99 above 32767.
    std::vector<int32_t> values;
    for (int p = 0; p < kParamCount; ++p) {
        for (int level = 1; level <= kParamLevels; ++level) {
            // The block holds all levels of one parameter before the next, so the value for p and
            // level sits at p * 99 + level - 1. Parameter 2 at level 5 is entry 202 and holds 205.
            values.push_back(100 * p + level);
        }
    }
    // Read as a signed 16-bit number this would come back as -536.
    values.back() = 65000;
    const TBytes block = WordsLe(values, 2);
    // The length bytes below are written by hand for 6 * 99 values of two bytes, so a change to
    // either constant must stop the test here.
    ASSERT_EQ(block.size(), 1188u);
    // The length is packed seven bits to a byte: 9 * 128 + 36 = 1188.
    TBytes bytes{0x1F, 0x89, 0x24}; // chunk 31, length 1188
    bytes.insert(bytes.end(), block.begin(), block.end());
    bytes.push_back(0x00);

    TQorPlayerItem actor;
    Load(actor, bytes);
    TQorJobItem job;
    Load(job, bytes);
    // Level 100 of parameter 0 must give 0. A check on the computed index alone would let it
    // through, since index 99 is parameter 1 at level 1 and holds 101.
    const struct {
        int p, level;
        int32_t value;
    } cases[] = {{0, 1, 1},      {1, 1, 101}, {2, 5, 205}, {3, 99, 399}, {5, 98, 598},
                 {5, 99, 65000}, {0, 0, 0},   {0, 100, 0}, {6, 1, 0},    {-1, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "p " << c.p << ", level " << c.level);
        EXPECT_EQ(actor.ParamAt(c.p, c.level), c.value);
        EXPECT_EQ(job.ParamAt(c.p, c.level), c.value);
    }
    TQorPlayerItem again; // the unsigned values survive another write
    Load(again, Save(actor));
    EXPECT_EQ(again.ParamAt(5, 99), 65000);
}

TEST(TQorPlayerItem, FixedBlocksOfTheWrongLengthKeepTheDefaults) {
    // A one-byte-short curve block and battle-command block, each followed by a chunk that
    // must still be found.
    TBytes bytes{0x1F, 0x89, 0x23};
    // The filler differs from the defaults, so a partly applied block would show: two bytes of
    // 0x07 read as 1799, not 1.
    bytes.insert(bytes.end(), 1187, 0x07);
    bytes.insert(bytes.end(), {0x29, 0x01, 0x05}); // ExpBase 5
    bytes.insert(bytes.end(), {0x50, 0x1B});
    bytes.insert(bytes.end(), 27, 0x00);
    bytes.push_back(0x00);

    TQorPlayerItem actor;
    Load(actor, bytes);
    EXPECT_EQ(actor.ParamAt(0, 1), 1);
    // This holds only if the reader skipped the rejected block by its stated length.
    EXPECT_EQ(actor.ExpBase, 5);
    EXPECT_EQ(actor.BattleCommandAt(0), -1);
    TQorJobItem job;
    Load(job, bytes);
    EXPECT_EQ(job.ParamAt(2, 10), 1);
    // A class defaults its seventh command to 0, unlike the six before it, which are -1.
    EXPECT_EQ(job.BattleCommands, (TQorBattleCommands{-1, -1, -1, -1, -1, -1, 0}));
}

TEST(TQorPlayerItem, BattleCommandsAndEquipmentBlocks) {
    // 70000 does not fit in 16 bits, so it shows that commands are read as four-byte values, and
    // 40000 in the equipment shows that two-byte items are read as unsigned.
    const int32_t commands[] = {1, 2, 300, -1, 70000, 6, 7};
    const int32_t equipment[] = {11, 0, 13, 40000, 15};
    // Chunk 51 has length 10, five items of two bytes. Chunk 80 below has length 28, seven
    // commands of four bytes.
    TBytes bytes{0x33, 0x0A};
    const TBytes equipBytes = WordsLe(equipment, 2);
    bytes.insert(bytes.end(), equipBytes.begin(), equipBytes.end());
    bytes.insert(bytes.end(), {0x50, 0x1C});
    const TBytes commandBytes = WordsLe(commands, 4);
    bytes.insert(bytes.end(), commandBytes.begin(), commandBytes.end());
    bytes.push_back(0x00);

    TQorPlayerItem actor;
    Load(actor, bytes);
    // Outside its range a command lookup gives -1 and an equipment lookup 0. The -1 at index 3 is
    // a stored value, while the one at index 6 is the limit of the lookup.
    const struct {
        int index;
        int32_t command, item;
    } cases[] = {{0, 1, 11}, {1, 2, 0},  {2, 300, 13}, {3, -1, 40000}, {4, 70000, 15},
                 {5, 6, 0},  {6, -1, 0}, {-1, -1, 0},  {7, -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index);
        EXPECT_EQ(actor.BattleCommandAt(c.index), c.command);
        EXPECT_EQ(actor.InitialEquipmentAt(c.index), c.item);
    }
    EXPECT_EQ(actor.BattleCommands[6], 7); // held, though no menu slot shows it
    EXPECT_TRUE(Contains(Save(actor), commandBytes));
}

TEST(TQorPlayerItem, FreshRecordsWriteTheirBattleCommands) {
    // Chunk 80 is written even when nothing was changed. For an actor it is seven times -1, which
    // is 28 bytes of FF; for a class the last four bytes are zero.
    TBytes actorCommands{0x50, 0x1C};
    actorCommands.insert(actorCommands.end(), 28, 0xFF);
    EXPECT_TRUE(Contains(Save(TQorPlayerItem()), actorCommands));
    TBytes jobCommands{0x50, 0x1C};
    jobCommands.insert(jobCommands.end(), 24, 0xFF);
    jobCommands.insert(jobCommands.end(), 4, 0x00);
    EXPECT_TRUE(Contains(Save(TQorJobItem()), jobCommands));
}

TEST(TQorJobItem, RanksBeyondTheSetAreC) {
    // Ids start at 1, so bytes {0, 4} give 0 for id 1 and 4 for id 2, while ids 0 and 3 get the
    // fallback 2. The lowest 32-bit id is included because subtracting 1 from it overflows, so the
    // lookup must check the range first. It is written as a subtraction because its positive
    // digits do not fit an int.
    const struct {
        TBytes chunks; // count chunk 71, data chunk 72
        int32_t stateId;
        uint8_t rank;
    } cases[] = {
        {{0x47, 0x01, 0x02, 0x48, 0x02, 0x00, 0x04}, 1, 0},
        {{0x47, 0x01, 0x02, 0x48, 0x02, 0x00, 0x04}, 2, 4},
        {{0x47, 0x01, 0x02, 0x48, 0x02, 0x00, 0x04}, 3, 2},
        {{0x47, 0x01, 0x02, 0x48, 0x02, 0x00, 0x04}, 0, 2},
        {{0x47, 0x01, 0x02, 0x48, 0x02, 0x00, 0x04}, -2147483647 - 1, 2},
        // A count past the data, and data past the count: only bytes within both count.
        {{0x47, 0x01, 0x05, 0x48, 0x01, 0x01}, 2, 2},
        {{0x47, 0x01, 0x01, 0x48, 0x02, 0x01, 0x03}, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.stateId);
        TBytes stateBytes = c.chunks;
        stateBytes.push_back(0x00);
        TBytes attribBytes = c.chunks;
        // The count chunk takes three bytes, id, length and value, so the data chunk's id is at
        // offset 3. Changing these two bytes to 73 and 74 turns the state set into an attribute
        // set with the same content.
        attribBytes[0] = 0x49;
        attribBytes[3] = 0x4A;
        attribBytes.push_back(0x00);
        TQorJobItem job;
        Load(job, stateBytes);
        EXPECT_EQ(job.StateRank(c.stateId), c.rank);
        Load(job, attribBytes);
        EXPECT_EQ(job.AttribRank(c.stateId), c.rank);
        TQorPlayerItem actor;
        Load(actor, stateBytes);
        EXPECT_EQ(actor.StateRank(c.stateId), c.rank);
        Load(actor, attribBytes);
        EXPECT_EQ(actor.AttribRank(c.stateId), c.rank);
    }
}

TEST(TQorJobItem, RankSetsAreCutAfterTheLastRankOtherThanC) {
    // A 2 between other ranks stays, because a byte's position gives its id: {0, 2, 1, 2, 2} keeps
    // three bytes. With limit 2 it is first cut to {0, 2}, and then the trailing 2 goes as well,
    // leaving {0}.
    const struct {
        std::vector<uint8_t> ranks;
        int limit; // states in the database; -1 unknown
        std::vector<uint8_t> kept;
        TBytes written; // count chunk 71 (left out when 0) and data chunk 72
    } cases[] = {
        {{0, 2, 1, 2, 2}, -1, {0, 2, 1}, {0x47, 0x01, 0x03, 0x48, 0x03, 0x00, 0x02, 0x01}},
        {{0, 2, 1, 2, 2}, 2, {0}, {0x47, 0x01, 0x01, 0x48, 0x01, 0x00}},
        {{2, 2}, -1, {}, {0x48, 0x00}},
        {{4}, 0, {}, {0x48, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit);
        // The limit must be in force while the records are saved, and it ends with each pass of
        // the loop, so one case does not affect the next.
        TQorSetLimitsScope limits({c.limit, -1});
        TQorJobItem job;
        job.StateRanks = c.ranks;
        job.StateRankCount = static_cast<int32_t>(c.ranks.size());
        TQorPlayerItem actor;
        actor.StateRanks = c.ranks;
        actor.StateRankCount = static_cast<int32_t>(c.ranks.size());
        // The casts give both pointers one type, which the braced list needs.
        for (const TCatalogBaseItem* record :
             {static_cast<TCatalogBaseItem*>(&job), static_cast<TCatalogBaseItem*>(&actor)}) {
            const TBytes bytes = Save(*record);
            EXPECT_TRUE(Contains(bytes, c.written));
            // An actor's bytes can be read back into a class record here because both keep the
            // state set in chunks 71 and 72.
            TQorJobItem reread;
            Load(reread, bytes);
            EXPECT_EQ(reread.StateRanks, c.kept);
            EXPECT_EQ(reread.StateRankCount, static_cast<int32_t>(c.kept.size()));
        }
    }
    // Confirms that the scopes above put back the unlimited state, which later tests in the same
    // process rely on.
    EXPECT_EQ(CurrentSetLimits().States, -1);
}

// Values are chosen to differ from the defaults and to strain the storage: negative numbers, and
// 16-bit entries above 32767. A field left at its default would not be written and so would prove
// nothing in a round trip.
void FillActor(TQorPlayerItem& actor) {
    actor.Name = "\xc0\xcc\xb8\xa7"; // 이름
    actor.Title = "t";
    actor.CharSetName = "Hero";
    actor.CharIndex = 4;
    actor.Translucent = true;
    actor.InitialLevel = 5;
    actor.MaxLevel = 50;
    actor.CriticalEnabled = false;
    actor.CriticalRate = 7;
    actor.FaceName = "Face";
    actor.FaceIndex = 2;
    actor.TwoWeapons = true;
    actor.SuperGuard = true;
    actor.Parameters[0] = 999;
    // The last curve entry, parameter 5 at level 99, with the largest value two bytes can hold.
    actor.Parameters[593] = 65535;
    actor.ExpBase = 10;
    actor.ExpInflation = 20;
    actor.ExpCorrection = -3;
    actor.InitialEquipment = {1, 2, 3, 4, 50000};
    actor.UnarmedAnimationId = 9;
    actor.ClassId = 2;
    actor.Reserved3A = 1;
    actor.BattleX = -10;
    actor.BattleY = 300;
    actor.BattlerAnimationId = 3;
    // Each of the two entries sets one field and leaves the other at its default, so both ways of
    // writing an entry are used.
    actor.Skills.FindOrAdd(1).SkillId = 4;
    actor.Skills.FindOrAdd(2).Level = 10;
    actor.Reserved40 = 8;
    actor.RenameSkillCommand = true;
    actor.SkillCommandName = "Magic";
    // Neither rank set ends in 2, so saving trims nothing and the sets come back as given.
    actor.StateRanks = {0, 1, 3};
    actor.StateRankCount = 3;
    actor.AttribRanks = {4};
    actor.AttribRankCount = 1;
    actor.BattleCommands = {1, 2, 3, 4, 5, 6, -1};
}

TEST(TQorPlayerItem, RoundTripsThroughBytesAndJson) {
    TQorPlayerItem source;
    FillActor(source);
    const TBytes bytes = Save(source);
    TQorPlayerItem loaded;
    Load(loaded, bytes);
    EXPECT_EQ(loaded.Name, source.Name);
    EXPECT_EQ(loaded.Skills.Count(), 2);
    EXPECT_EQ(loaded.InitialEquipmentAt(4), 50000);
    EXPECT_EQ(loaded.BattleCommandAt(5), 6);
    // Equal bytes stand in for a field by field comparison and also show that saving is stable.
    EXPECT_EQ(Save(loaded), bytes);

    TQorPlayerItem fromJson;
    // Starts from the loaded record, so this passes only if both the byte and the JSON steps keep
    // everything.
    RecordFromJson(fromJson, RecordToJson(loaded));
    EXPECT_EQ(Save(fromJson), bytes);
    EXPECT_EQ(fromJson.BattleCommands, source.BattleCommands);

    TQorPlayerItem assigned;
    // Assign must carry over the skill list and the blocks as well as the plain fields for the
    // bytes to agree.
    assigned.Assign(source);
    EXPECT_EQ(Save(assigned), bytes);
}

TEST(TQorJobItem, RoundTripsThroughBytesAndJson) {
    TQorJobItem source(2);
    source.Name = "Knight";
    source.Reserved02 = "r";
    source.FixedEquipment = true;
    source.AutoBattle = true;
    // Entry 100 is parameter 1 at level 2, since 1 * 99 + 2 - 1 = 100, and it is read back that
    // way below.
    source.Parameters[100] = 1234;
    source.ExpBase = 1;
    source.BattlerAnimationId = 4;
    // The only entry has id 3, so finding it again by that id shows that ids are stored and not
    // counted from position.
    source.Skills.FindOrAdd(3).Level = 30;
    source.StateRanks = {3, 3};
    source.StateRankCount = 2;
    source.AttribRanks = {0, 2, 4};
    source.AttribRankCount = 3;
    source.BattleCommands = {5, -1, 4, -1, -1, -1, 9};
    const TBytes bytes = Save(source);
    TQorJobItem loaded;
    Load(loaded, bytes);
    EXPECT_EQ(loaded.ParamAt(1, 2), 1234);
    EXPECT_EQ(loaded.Skills.ItemById(3).Level, 30);
    EXPECT_EQ(loaded.BattleCommands, source.BattleCommands);
    EXPECT_EQ(Save(loaded), bytes);

    TQorJobItem fromJson;
    RecordFromJson(fromJson, RecordToJson(loaded));
    EXPECT_EQ(Save(fromJson), bytes);
}

TEST(TQorPlayer, LookupsRaiseTheTableMessage) {
    TQorPlayer actors;
    actors.Fill(2);
    EXPECT_EQ(actors.ItemById(2).Id(), 2);
    TQorJob jobs;
    jobs.Fill(1);
    // Covers an id past the end, a negative index and id 0, which is below the first id. Actors
    // and classes must each raise their own message.
    const struct {
        std::function<void()> lookup;
        const char* message;
    } cases[] = {
        {[&] { actors.ItemById(3); }, kMsgInvalidActor},
        {[&] { actors.ItemAtChecked(-1); }, kMsgInvalidActor},
        {[&] { jobs.ItemById(0); }, kMsgInvalidClass},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            c.lookup();
            // Records the failure without leaving the test, so the remaining lookups still run.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(TQorPlayerItem, TruncatedRecordFails) {
    TQorPlayerItem source;
    FillActor(source);
    TBytes bytes = Save(source);
    // Half the length falls inside the 1188-byte curve block, so the reader meets a chunk that
    // promises more bytes than are left. It must throw and not return a partly filled actor as if
    // it were complete.
    bytes.resize(bytes.size() / 2);
    TQorPlayerItem actor;
    EXPECT_THROW(Load(actor, bytes), std::runtime_error);
}

} // namespace
