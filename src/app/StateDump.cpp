/*
 * Collects the state of a run into one JSON tree and writes it to a file at the end. The system
 * part and the object part are each added only when their pointer is set, while the frame ticks
 * and the scenes entry are written in either case, so a reader must expect missing keys. Scenes
 * contribute through their own DumpState.
 */
#include "app/StateDump.h"

#include "app/GameObjects.h"
#include "base/TextCodec.h"
#include "game/LGD_System.h"
#include "gfx/VantorDraw.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

void WriteStateDump(const std::string& path, TVantorDraw& draw, TQorgSystem* system,
                    TGameObjects* objects,
                    std::span<const std::unique_ptr<TQorScene>, kSceneCount> scenes) {
    using nlohmann::json;
    // Starts as null and becomes an object with the first key assigned.
    json state;
    state["frames"] = draw.FrameTicks();
    if (system) { // absent when the start failed
        state["scene"] = system->Scene;
        state["frame_count"] = system->FrameCount;
        json switches = json::array();
        for (uint8_t s : system->Switches()) {
            // Reduced to true or false, in order from switch 1, so array element 0 is switch 1.
            switches.push_back(s != 0);
        }
        state["switches"] = switches;
        state["variables"] = system->Variables();
        // Game text is converted because the JSON library throws on strings that are not valid
        // UTF-8 when it dumps them.
        state["music"] = Cp949ToUtf8(system->CurrentMusic.Name);
    }
    if (objects) {
        const TQorgPartyInfo& party = objects->PartyInfo();
        TQorgPlayer& players = objects->Players();
        state["message_shown"] = objects->MessageWindow().IsOpen();
        const TQorgParty& walker = objects->Party();
        state["map_id"] = walker.MapId();
        // Directions in the characters' numbering: 0 up, 1 right, 2 down, 3 left.
        state["party"] = {{"x", walker.X()}, {"y", walker.Y()}, {"direction", walker.Direction()}};
        state["gold"] = party.Gold();
        json items = json::object();
        for (int i = 0; i < party.ItemKindCount(); ++i) {
            // Keyed by item id, and JSON keys must be strings. The library sorts object keys as
            // text by default, so item 10 comes before item 2.
            items[std::to_string(party.ItemAt(i))] = party.ItemCountAt(i);
        }
        state["items"] = items;
        json members = json::array();
        for (int i = 0; i < party.MemberCount(); ++i) {
            // An array rather than an object, so the party order is kept.
            members.push_back(party.MemberId(i));
        }
        state["members"] = members;
        json actors = json::object();
        for (int i = 0; i < players.Count(); ++i) {
            // Dereferenced without a test, so ItemAt must give a player for each index below
            // Count.
            const TQorgPlayerItem& actor = *players.ItemAt(i);
            json equipment = json::array();
            for (int slot = 0; slot < kEquipmentSlotCount; ++slot) {
                // Every slot is written, so the position in the array tells the slot.
                equipment.push_back(actor.EquipmentAt(slot));
            }
            json skills = json::array();
            for (int k = 0; k < actor.SkillCount(); ++k) {
                skills.push_back(actor.SkillAt(k));
            }
            json states = json::array();
            for (size_t k = 0; k < actor.FStateTurns.size(); ++k) {
                // Only states with turns above zero are listed, by 1-based id: turns of 0, 3, 0, 1
                // give the states 2 and 4.
                if (actor.FStateTurns[k] > 0) {
                    states.push_back(k + 1);
                }
            }
            // Keyed by the actor's id, not by the loop index. The three arrays are moved in, so
            // they must not be read after this.
            actors[std::to_string(actor.Id())] = {{"name", Cp949ToUtf8(actor.GetName())},
                                                  {"level", actor.FLevel},
                                                  {"exp", actor.FExp},
                                                  {"hp", actor.FHp},
                                                  {"sp", actor.FSp},
                                                  {"max_hp", actor.GetMaxHp()},
                                                  {"max_sp", actor.GetMaxSp()},
                                                  {"attack", actor.GetAttack()},
                                                  {"defense", actor.GetDefense()},
                                                  {"spirit", actor.GetSpirit()},
                                                  {"agility", actor.GetAgility()},
                                                  {"row", actor.FRow},
                                                  {"equipment", std::move(equipment)},
                                                  {"skills", std::move(skills)},
                                                  {"states", std::move(states)}};
        }
        state["actors"] = actors;
        const TQorgScreen& screen = objects->Screen();
        // Rounded to the nearest whole number, with halves away from zero, so 99.5 is written as
        // 100.
        state["tone"] = {{"red", std::lround(screen.CurRed())},
                         {"green", std::lround(screen.CurGreen())},
                         {"blue", std::lround(screen.CurBlue())},
                         {"gray", std::lround(screen.CurGray())}};
        json pictures = json::object();
        // Picture slots count from 1, so the upper bound is included. Slots without an image are
        // left out.
        for (int slot = 1; slot <= kPictureSlots; ++slot) {
            const TQorgPictureItem& picture = objects->Pictures().ItemAt(slot);
            if (picture.HasImage()) {
                pictures[std::to_string(slot)] = {{"name", Cp949ToUtf8(picture.Name())},
                                                  {"x", std::lround(picture.X())},
                                                  {"y", std::lround(picture.Y())}};
            }
        }
        state["pictures"] = pictures;
    }
    // Each scene's own part, under the scene's name, when it has something to show.
    static constexpr std::array<const char*, kSceneCount> kSceneNames = {
        "field", "menu", "battle", "shop", "name", "save", "title", "game_over", "debug"};
    json parts = json::object();
    for (int n = 0; n < kSceneCount; ++n) {
        // A scene that was not created has a null entry and is passed over.
        if (scenes[n]) {
            json part = json::object();
            scenes[n]->DumpState(part);
            if (!part.empty()) {
                // The name is picked by scene number, so kSceneNames has to follow the order of
                // the scene constants.
                parts[kSceneNames[n]] = std::move(part);
            }
        }
    }
    state["scenes"] = std::move(parts);
    // Opened only after everything is collected, so a scene that throws in DumpState leaves an
    // earlier file untouched.
    std::ofstream out(path, std::ios::trunc);
    out << state.dump(2) << '\n';
    // A failed open sets the stream's error state and the output above does not clear it, so this
    // one test covers opening as well as writing errors seen so far.
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}
