/*
 * Builds small game states in code, without data files, for tests of actors, the party and
 * battles. The base world fills the database tables in its constructor, lets a test adjust
 * records, and creates the players and party on Start. The battle world adds monsters and a troop,
 * and its Begin calls Start, fills the party and then creates the battle objects. What the game
 * would show is collected instead: message lines in the world, battle lines, sounds and flashes in
 * the recording host. Record ids count from 1, while the battle's member indexes count from 0.
 */
#pragma once

#include "data/DataBaseObj.h"
#include "engine/AssetLookup.h"
#include "game/LGD_BattleAction.h"
#include "game/LGD_Monster.h"
#include "game/LGD_PartyInfo.h"
#include "game/LGD_Player.h"
#include "game/LGD_System.h"
#include "gfx/VantorDraw.h"
#include "platform/headless/HeadlessPlatform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A database built in code with the actors and the party on top of it. Tables are filled
// first; Start creates the run-time objects, which read the database from then on.
struct TActorWorld {
    explicit TActorWorld(int actors = 3, int items = 20, int states = 8, int skills = 10,
                         int attribs = 4, int classes = 3) {
        db.Players().Fill(actors);
        db.Items().Fill(items);
        db.Statuses().Fill(states);
        db.Skills().Fill(skills);
        db.Attribs().Fill(attribs);
        db.Jobs().Fill(classes);
        // The starting party is left empty, so its members are the ones a test or Begin adds.
        db.System().PartyCount = 0;
        db.System().PartyActors.clear();
        for (int i = 1; i <= actors; ++i) {
            Actor(i).Name = "Actor" + std::to_string(i);
        }
        // The hook keeps a pointer to this world, so the world must stay where it was built and
        // not be moved.
        hooks.AddMessageLine = [this](std::string_view line) { lines.emplace_back(line); };
    }

    // The party is given the players object, so the players must be created first. Both pointers
    // are null until this has run.
    void Start() {
        players = std::make_unique<TQorgPlayer>(db, system, hooks);
        party = std::make_unique<TQorgPartyInfo>(db, system, *players, hooks);
    }

    TQorPlayerItem& Actor(int id) { return db.Players().ItemById(id); }
    // The type is written on each call, so fetching the same item again with another type changes
    // the record.
    TQorItemItem& Item(int id, uint8_t type) {
        TQorItemItem& item = db.Items().ItemById(id);
        item.ItemType = type;
        return item;
    }
    TQorStatusItem& State(int id) { return db.Statuses().ItemById(id); }
    TQorSkillItem& Skill(int id) { return db.Skills().ItemById(id); }
    // Needs Start first, since it goes through the players pointer.
    TQorgPlayerItem& Run(int id) { return players->Actor(id); }

    // The same flat value at every level for one parameter of an actor.
    void FlatCurve(int actor, int param, uint16_t value) {
        for (int level = 1; level <= kParamLevels; ++level) {
            // The table holds one block of levels per parameter: parameter 1 at level 3 is found
            // at kParamLevels + 2. The index is not checked, so the table must already have room
            // for the parameter.
            Actor(actor).Parameters[static_cast<size_t>(param * kParamLevels + level - 1)] = value;
        }
    }

    // Ids start at 1, and id 0 would index before the start of the set. The set only grows: id 3
    // on an empty set gives three entries with the last one set and a count of 3, and id 1
    // afterwards leaves the count at 3.
    static void SetFlag(std::vector<uint8_t>& set, int32_t& count, int id, uint8_t value = 1) {
        if (static_cast<int>(set.size()) < id) {
            set.resize(static_cast<size_t>(id), 0);
        }
        set[static_cast<size_t>(id - 1)] = value;
        count = static_cast<int32_t>(set.size());
    }

    // The order of these fields matters. Each is built from the ones above it, and destruction
    // runs backwards, so the party and players go before the system and database they were given.
    TQorDataBase db;
    THeadlessPlatform platform;
    TVantorDraw draw{platform};
    TAssetLookup assets{"/nonexistent-orv-assets/", std::string()};
    THarmonyAudio audio;
    TQorgSystem system{db, assets, draw, audio};
    TQorgHooks hooks;
    std::vector<std::string> lines;
    std::unique_ptr<TQorgPlayer> players;
    std::unique_ptr<TQorgPartyInfo> party;
};

// A battle host that keeps what the actions showed instead of drawing it.
struct TRecordingHost : TBattleActionHost {
    void ShowBattleLine(int line, std::string_view text) override {
        shown.push_back(std::to_string(line) + ":" + std::string(text));
    }
    void PlaySystemSound(TSoundKind kind) override { sounds.push_back(kind); }
    // Of the five numbers only the strength is kept.
    void FlashScreen(int, int, int, int strength, int) override {
        screenFlashes.push_back(strength);
    }
    // The test decides the outcome through the escapes field; without that, escaping fails.
    bool TryEscape() override { return escapes; }
    int Count(TSoundKind kind) const {
        int n = 0;
        for (TSoundKind s : sounds) {
            n += s == kind ? 1 : 0;
        }
        return n;
    }

    std::vector<std::string> shown;
    std::vector<TSoundKind> sounds;
    std::vector<int> screenFlashes;
    bool escapes = false;
};

// Actors, monsters and a troop for battles built in code: monster records are filled first,
// then Begin makes the party from actors 1..members, sets up the troop and the battle's rules.
struct TBattleWorld : TActorWorld {
    explicit TBattleWorld(int actors = 4, int monsterCount = 8)
        : TActorWorld(actors, 20, 8, 10, 4, 3) {
        db.Monsters().Fill(monsterCount);
        db.MonGroups().Fill(2);
        // The base constructor has filled the actor table by now. Actors and monsters get plain
        // default stats here, which a test can change before Begin.
        for (int id = 1; id <= actors; ++id) {
            FlatStats(id, 500, 100, 50, 50, 50, 50);
        }
        for (int id = 1; id <= monsterCount; ++id) {
            Monster(id).Name = "Monster" + std::to_string(id);
            Monster(id).MaxHp = 300;
            Monster(id).MaxSp = 100;
            Monster(id).Attack = 100;
            Monster(id).Defense = 40;
            Monster(id).Spirit = 40;
            Monster(id).Agility = 50;
        }
    }

    void FlatStats(int actor, int hp, int sp, int attack, int defense, int spirit, int agility) {
        // The position in this list is the parameter number, from 0 for HP to 5 for agility, so
        // the order must not change. Values are cut to 16 bits: 65536 would become 0.
        const int values[] = {hp, sp, attack, defense, spirit, agility};
        for (int p = 0; p < 6; ++p) {
            FlatCurve(actor, p, static_cast<uint16_t>(values[p]));
        }
    }
    TQorMonsterItem& Monster(int id) { return db.Monsters().ItemById(id); }
    TQorMonGroupItem& Troop(int id = 1) { return db.MonGroups().ItemById(id); }
    // Adds to the troop's record in the database, not to the party, so it belongs before Begin
    // sets up that troop.
    TQorMonGroupMonsterItem& AddMember(int monsterId, int x = 0, int y = 0, bool hidden = false,
                                       int troop = 1) {
        TQorMonGroupMonsterItem& m = Troop(troop).Members.AddNext();
        m.MonsterId = monsterId;
        m.X = x;
        m.Y = y;
        m.Invisible = hidden;
        return m;
    }

    // The order is fixed by what each object is given: the monsters need the party that Start
    // creates, and the actions need both party and monsters. The member count must not exceed the
    // actors in the database.
    void Begin(int members = 1, TBattleField field = {}, int troop = 1) {
        Start();
        for (int id = 1; id <= members; ++id) {
            party->AddMember(id);
        }
        system.Scene = 2;
        monsters = std::make_unique<TQorgMonster>(db, system, *party, hooks, nullptr);
        monsters->Setup(troop, field);
        actions = std::make_unique<TBattleActions>(db, system, *party, *monsters, host);
    }

    // The index is the place in the troop from 0, not a monster id. The result is dereferenced
    // unchecked, so the member must exist.
    TQorgMonsterItem& Foe(int index = 0) { return *monsters->Member(index); }
    TQorgPlayerItem& Ally(int index = 0) { return *party->Member(index); }

    // Declared before the actions, which are given the host and the monsters, so both outlive
    // them.
    TRecordingHost host;
    std::unique_ptr<TQorgMonster> monsters;
    std::unique_ptr<TBattleActions> actions;
};
