#pragma once

#include "data/DataBaseObj.h"
#include "engine/AssetLookup.h"
#include "game/LGD_PartyInfo.h"
#include "game/LGD_Player.h"
#include "game/LGD_System.h"
#include "gfx/VantorDraw.h"
#include "platform/headless/HeadlessPlatform.h"

#include <cstdint>
#include <memory>
#include <string>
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
        db.System().PartyCount = 0;
        db.System().PartyActors.clear();
        for (int i = 1; i <= actors; ++i) {
            Actor(i).Name = "Actor" + std::to_string(i);
        }
        hooks.AddMessageLine = [this](std::string_view line) { lines.emplace_back(line); };
    }

    void Start() {
        players = std::make_unique<TQorgPlayer>(db, system, hooks);
        party = std::make_unique<TQorgPartyInfo>(db, system, *players, hooks);
    }

    TQorPlayerItem& Actor(int id) { return db.Players().ItemById(id); }
    TQorItemItem& Item(int id, uint8_t type) {
        TQorItemItem& item = db.Items().ItemById(id);
        item.ItemType = type;
        return item;
    }
    TQorStatusItem& State(int id) { return db.Statuses().ItemById(id); }
    TQorSkillItem& Skill(int id) { return db.Skills().ItemById(id); }
    TQorgPlayerItem& Run(int id) { return players->Actor(id); }

    // The same flat value at every level for one parameter of an actor.
    void FlatCurve(int actor, int param, uint16_t value) {
        for (int level = 1; level <= kParamLevels; ++level) {
            Actor(actor).Parameters[static_cast<size_t>(param * kParamLevels + level - 1)] = value;
        }
    }

    static void SetFlag(std::vector<uint8_t>& set, int32_t& count, int id, uint8_t value = 1) {
        if (static_cast<int>(set.size()) < id) {
            set.resize(static_cast<size_t>(id), 0);
        }
        set[static_cast<size_t>(id - 1)] = value;
        count = static_cast<int32_t>(set.size());
    }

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
