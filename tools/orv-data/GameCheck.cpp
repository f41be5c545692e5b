/*
 * Loads a game's database, map tree and maps, follows the references in them to tables, files and
 * map cells, and collects a finding for those that lead nowhere. TChecker::Run reads the database
 * and the tree first, because the later checks look things up in both, then walks the database,
 * the tree and the maps. The walkers pass single references to small helpers such as Id, Asset and
 * Place, which add to one shared list through Report. Scripts of troops, common events and map
 * pages go through CheckScript to CheckLine, which knows what parameters of a command are
 * references.
 */
#include "GameCheck.h"

#include "base/TextCodec.h"
#include "data/DataBaseObj.h"
#include "data/LD_Map.h"
#include "data/LD_MapTree.h"
#include "engine/AssetLookup.h"
#include "game/DataCommands.h"
#include "game/LGD_Scripter.h"
#include "game/MapCommands.h"

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

// Codes of the commands checked here that have no name of their own in the interpreter.
constexpr int32_t kCallCommonEvent = 1005;
constexpr int32_t kShowPicture = 11110;
constexpr int32_t kMapAnimation = 11210;
constexpr int32_t kPlayMusic = 11510;
constexpr int32_t kPlaySound = 11550;
constexpr int32_t kPlayMovie = 11560;
constexpr int32_t kChangeChipSet = 11710;
constexpr int32_t kBattleAnimation = 13260;
// A file name with this value means that no file is chosen; Asset passes over it just as it does
// over an empty name.
constexpr char kOff[] = "(OFF)";

// The database tables an id can point into. A new one needs a case in both TableName and Count:
// without the one in Count its size would be taken as 0 and every id into it reported.
enum class TTable {
    Switch,
    Variable,
    Item,
    Skill,
    Actor,
    Troop,
    CommonEvent,
    Animation,
    State,
    ChipSet,
    Monster
};

// The singular noun that Id puts before the number, as in "switch 12 is beyond the database's 10".
const char* TableName(TTable table) {
    switch (table) {
    case TTable::Switch:
        return "switch";
    case TTable::Variable:
        return "variable";
    case TTable::Item:
        return "item";
    case TTable::Skill:
        return "skill";
    case TTable::Actor:
        return "actor";
    case TTable::Troop:
        return "troop";
    case TTable::CommonEvent:
        return "common event";
    case TTable::Animation:
        return "battle animation";
    case TTable::State:
        return "state";
    case TTable::ChipSet:
        return "chipset";
    case TTable::Monster:
        return "monster";
    }
    return "";
}

class TChecker {
public:
    TChecker(const std::string& folder, const std::optional<std::string>& rtp)
        : FFolder(IncludeTrailingDelimiter(folder)), FAssets(FFolder, rtp) {}

    // Good for one call per checker: the findings are moved out at the end, and the loaded data
    // stays in the members.
    std::vector<TCheckFinding> Run() {
        FDataBaseRead =
            Read(kDataBaseFileName, [&](const std::string& path) { FDataBase.LoadFromFile(path); });
        // The tree has to be loaded before CheckDataBase runs, because common events and troop
        // pages can hold transfers, and Place looks their maps up in the tree.
        const bool treeRead =
            Read(kMapTreeFileName, [&](const std::string& path) { FMapTree.LoadFromFile(path); });
        if (FDataBaseRead) {
            CheckDataBase();
        }
        if (treeRead) {
            CheckMapTree();
        }
        // The maps the tree names; the player reaches no other.
        std::map<int32_t, std::string> maps;
        for (int k = 0; treeRead && k < FMapTree.Count(); ++k) {
            const TQorMapTreeItem& entry = *FMapTree.ItemAt(k);
            if (entry.Id() > 0 && !entry.IsArea()) {
                // Keyed by id, so an id listed twice is checked once and the maps are visited in
                // ascending order, whatever their order in the tree.
                maps[entry.Id()] = TQorMap::MapFileName(entry.Id());
            }
        }
        for (const auto& [id, name] : maps) {
            // A null map needs no finding here: CheckMapTree has already reported a missing file,
            // and Map itself reports one that does not read.
            if (const TQorMap* map = Map(id)) {
                CheckMap(name, id, *map);
            }
        }
        // A member is not moved implicitly on return, so without std::move the whole list would be
        // copied.
        return std::move(FFindings);
    }

private:
    // Runs one load and turns an exception from it into a finding with the place "file". The
    // result tells Run whether the loaded object may be walked; after a failure its content is not
    // examined entry by entry.
    template <class F> bool Read(const std::string& name, F&& load) {
        try {
            load(FAssets.GameFile(name));
            return true;
        } catch (const std::exception& e) {
            Report(name, "file", Utf8(e.what()));
            return false;
        }
    }

    // Names in the game's data are CP949 bytes. Findings must be UTF-8, because nlohmann's dump
    // throws by default on a string that is not valid UTF-8.
    static std::string Utf8(std::string_view cp949) { return Cp949ToUtf8(cp949); }

    // Takes the strings as they come, so callers convert names from the game with Utf8 first.
    void Report(const std::string& file, const std::string& place, const std::string& what) {
        FFindings.push_back({file, place, what});
    }

    // The map of that id as its file holds it; nullptr when the file is missing or damaged
    // (reported once).
    const TQorMap* Map(int32_t id) {
        if (const auto it = FMaps.find(id); it != FMaps.end()) {
            return it->second.get();
        }
        // The empty slot is created before the load and filled only on success. A failed map
        // therefore stays in FMaps as a null pointer, and later calls return it from the lookup
        // above without reading the file or reporting again.
        std::unique_ptr<TQorMap>& slot = FMaps[id];
        const std::string name = TQorMap::MapFileName(id);
        const std::string path = FAssets.GameFile(name);
        // A missing file gives no finding here; Place and CheckMapTree report it through
        // MapExists, with the place that refers to the map.
        if (!fs::is_regular_file(path)) {
            return nullptr;
        }
        auto map = std::make_unique<TQorMap>(id);
        try {
            map->LoadFromFile(path);
        } catch (const std::exception& e) {
            Report(name, "file", Utf8(e.what()));
            return nullptr;
        }
        slot = std::move(map);
        return slot.get();
    }

    // A map exists only when the tree has a non-area entry for it and its file is there. A file
    // left in the folder without a tree entry does not count, and neither does id 0.
    bool MapExists(int32_t id) {
        const TQorMapTreeItem* entry = FMapTree.Find(id);
        return id > 0 && entry && !entry->IsArea() &&
               fs::is_regular_file(FAssets.GameFile(TQorMap::MapFileName(id)));
    }

    // The number of entries in the table, which is also its highest valid id. The switch has no
    // default label, so a compiler that warns about unhandled enumerators points here when TTable
    // grows.
    int Count(TTable table) {
        switch (table) {
        case TTable::Switch:
            return FDataBase.Switches().Count();
        case TTable::Variable:
            return FDataBase.Variables().Count();
        case TTable::Item:
            return FDataBase.Items().Count();
        case TTable::Skill:
            return FDataBase.Skills().Count();
        case TTable::Actor:
            return FDataBase.Players().Count();
        case TTable::Troop:
            return FDataBase.MonGroups().Count();
        case TTable::CommonEvent:
            return FDataBase.CommonEvents().Count();
        case TTable::Animation:
            return FDataBase.Animations().Count();
        case TTable::State:
            return FDataBase.Statuses().Count();
        case TTable::ChipSet:
            return FDataBase.ChipSets().Count();
        case TTable::Monster:
            return FDataBase.Monsters().Count();
        }
        return 0;
    }

    // Ids are dense from 1 in the editor's files: beyond the count is beyond the table.
    void Id(const std::string& file, const std::string& place, TTable table, int64_t id) {
        // Without a readable database the tables say nothing about which ids are valid. The read
        // error is already a finding, and checking on would bury it under one for each id in the
        // maps.
        if (!FDataBaseRead) {
            return;
        }
        const int count = Count(table);
        // With 20 entries, ids 1 to 20 pass, while 0 and 21 are reported. Callers for which 0
        // means "none" have to filter it out first, as Animation does.
        if (id < 1 || id > count) {
            Report(file, place,
                   std::string(TableName(table)) + " " + std::to_string(id) +
                       " is beyond the database's " + std::to_string(count));
        }
    }

    // Checks that a named file can be found. The name comes without folder, as the data stores it:
    // "Hero" with the folder "CharSet" is reported as "CharSet/Hero". The extensions are the ones
    // the lookup may try for this kind of file.
    void Asset(const std::string& file, const std::string& place, const std::string& name,
               const char* folder, std::span<const char* const> extensions) {
        if (name.empty() || name == kOff) {
            return;
        }
        // The lookup's result is only a path; whether a file is really there is decided by this
        // test.
        if (!fs::is_regular_file(FAssets.FindAssetFile(name, folder, extensions))) {
            Report(file, place,
                   std::string(folder) + "/" + Utf8(name) +
                       " exists neither in the game nor in the runtime package");
        }
    }
    void Image(const std::string& file, const std::string& place, const std::string& name,
               const char* folder) {
        Asset(file, place, name, folder, ImageExtensions());
    }
    void Music(const std::string& file, const std::string& place, const TQorMusic& music) {
        Asset(file, place, music.Name, "Music", MusicExtensions());
    }
    void Sound(const std::string& file, const std::string& place, const TQorSound& sound) {
        Asset(file, place, sound.Name, "Sound", SoundExtensions());
    }

    // A battle animation reference; 0 stands for none.
    void Animation(const std::string& file, const std::string& place, int32_t id) {
        if (id != 0) {
            Id(file, place, TTable::Animation, id);
        }
    }

    // Checks the map first and the cell second, so a reference gives at most one finding.
    // Coordinates count from 0: on a map of 20 x 15 the cell (19, 14) passes and (20, 0) is
    // reported.
    void Place(const std::string& file, const std::string& place, int32_t mapId, int64_t x,
               int64_t y) {
        if (!MapExists(mapId)) {
            Report(file, place, "map " + std::to_string(mapId) + " does not exist");
            return;
        }
        // The map can exist and still be null here, when its file is damaged. Its size is then
        // unknown, so the cell is left unchecked; the read error is a finding of its own.
        if (const TQorMap* map = Map(mapId)) {
            if (x < 0 || y < 0 || x >= map->Width || y >= map->Height) {
                Report(file, place,
                       "cell (" + std::to_string(x) + ", " + std::to_string(y) +
                           ") is outside map " + std::to_string(mapId) + " (" +
                           std::to_string(map->Width) + " x " + std::to_string(map->Height) + ")");
            }
        }
    }

    // A constant-or-variable pair at i: the selector, then the value.
    void Pair(const std::string& file, const std::string& at, const TQorEventScriptLine& line,
              int i, TTable table) {
        // With i = 1 and the item table, parameters 1 and 2 holding 0 and 7 check item 7; holding
        // 1 and 7 they check variable 7. The item number kept in that variable is known only while
        // the game runs.
        Id(file, at, line.Param(i) == 0 ? table : TTable::Variable, line.Param(i + 1));
    }

    // The actor target of the actor commands: 0 the party, 1 an actor, 2 one in a variable.
    void Actors(const std::string& file, const std::string& at, const TQorEventScriptLine& line) {
        if (line.Param(0) == 1) {
            Id(file, at, TTable::Actor, line.Param(1));
        } else if (line.Param(0) == 2) {
            Id(file, at, TTable::Variable, line.Param(1));
        }
    }

    // The target of the switch and variable commands, chosen by parameter 0: a single id, a run
    // from one id to another, or an id held in a variable. In the last case only the variable
    // itself can be checked.
    void Range(const std::string& file, const std::string& at, const TQorEventScriptLine& line,
               TTable table) {
        switch (line.Param(0)) {
        case 0:
            Id(file, at, table, line.Param(1));
            break;
        case 1:
            // Checking both ends covers the ids between them, since valid ids have no gaps. A
            // reversed run such as 5 to 3 holds no ids and is passed over.
            if (line.Param(2) >= line.Param(1)) {
                Id(file, at, table, line.Param(1));
                Id(file, at, table, line.Param(2));
            }
            break;
        case 2:
            Id(file, at, TTable::Variable, line.Param(1));
            break;
        default:
            break;
        }
    }

    // Checks the references of one command. The parameter positions are those of each command's
    // own layout, and Text holds the file name for commands that have one. Commands without a case
    // here pass unchecked.
    void CheckLine(const std::string& file, const std::string& at,
                   const TQorEventScriptLine& line) {
        const std::string& text = line.Text;
        switch (line.Code) {
        case ScriptCode::kSelectFace:
            Image(file, at, text, "FaceSet");
            break;
        case DataCode::kSwitches:
            Range(file, at, line, TTable::Switch);
            break;
        case DataCode::kVariables:
            Range(file, at, line, TTable::Variable);
            // Parameter 4 selects the kind of operand and parameter 5 holds its id. Kinds 1 and 2
            // both name a variable; for the kinds without a case parameter 5 is not checked, as it
            // need not be an id.
            switch (line.Param(4)) {
            case 1:
            case 2:
                Id(file, at, TTable::Variable, line.Param(5));
                break;
            case 4:
                Id(file, at, TTable::Item, line.Param(5));
                break;
            case 5:
                Id(file, at, TTable::Actor, line.Param(5));
                break;
            default:
                break;
            }
            break;
        case DataCode::kItems:
            // Parameters 1 and 2 form the pair; parameter 0 is not a reference and is left alone.
            Pair(file, at, line, 1, TTable::Item);
            break;
        case DataCode::kPartyMembers:
            Pair(file, at, line, 1, TTable::Actor);
            break;
        case DataCode::kExperience:
        case DataCode::kLevel:
        case DataCode::kParameters:
        case DataCode::kHp:
        case DataCode::kSp:
        case DataCode::kFullRecovery:
            Actors(file, at, line);
            break;
        case DataCode::kSkills:
            Actors(file, at, line);
            // The actor target takes parameters 0 and 1, so the pair for the skill starts only at
            // 3.
            Pair(file, at, line, 3, TTable::Skill);
            break;
        case DataCode::kEquipment:
            Actors(file, at, line);
            // The item is looked at only when parameter 2 is 0; with another value parameters 3
            // and 4 are not read as an item.
            if (line.Param(2) == 0) {
                Pair(file, at, line, 3, TTable::Item);
            }
            break;
        case DataCode::kState:
            Actors(file, at, line);
            Id(file, at, TTable::State, line.Param(3));
            break;
        case DataCode::kActorName:
        case DataCode::kActorTitle:
            Id(file, at, TTable::Actor, line.Param(0));
            break;
        case DataCode::kActorGraphic:
            Id(file, at, TTable::Actor, line.Param(0));
            Image(file, at, text, "CharSet");
            break;
        case DataCode::kActorFace:
            Id(file, at, TTable::Actor, line.Param(0));
            Image(file, at, text, "FaceSet");
            break;
        case MapCode::kVehicleGraphic:
            Image(file, at, text, "CharSet");
            break;
        case MapCode::kSystemMusic:
        case kPlayMusic:
            Asset(file, at, text, "Music", MusicExtensions());
            break;
        case MapCode::kSystemSound:
        case kPlaySound:
            Asset(file, at, text, "Sound", SoundExtensions());
            break;
        case MapCode::kSystemGraphic:
            Image(file, at, text, "System");
            break;
        case MapCode::kStartBattle:
            Id(file, at, line.Param(0) == 0 ? TTable::Troop : TTable::Variable, line.Param(1));
            // The text is taken as a backdrop name only in this mode; in others it is ignored,
            // even if it is not empty.
            if (line.Param(2) == 1) {
                Image(file, at, text, "Backdrop");
            }
            break;
        case MapCode::kOpenShop:
            // The goods are a list of open length from parameter 4 to the end. A command with four
            // parameters or fewer has none, and the loop does not run.
            for (int k = 4; k < line.ParamCount(); ++k) {
                Id(file, at, TTable::Item, line.Param(k));
            }
            break;
        case MapCode::kNameInput:
            Id(file, at, TTable::Actor, line.Param(0));
            break;
        case MapCode::kTransfer:
            Place(file, at, line.Param(0), line.Param(1), line.Param(2));
            break;
        case MapCode::kVehiclePlace:
            // Only with 0 in parameter 1 do parameters 2 to 4 hold map, x and y themselves, so
            // only then can the place be checked beforehand.
            if (line.Param(1) == 0) {
                Place(file, at, line.Param(2), line.Param(3), line.Param(4));
            }
            break;
        case kShowPicture:
            Image(file, at, text, "Picture");
            break;
        case kPlayMovie:
            Asset(file, at, text, "Movie", MovieExtensions());
            break;
        case kMapAnimation:
        case kBattleAnimation:
            Id(file, at, TTable::Animation, line.Param(0));
            break;
        case kChangeChipSet:
            Id(file, at, TTable::ChipSet, line.Param(0));
            break;
        case ScriptCode::kConditionalBranch:
            // Parameter 0 is the kind of condition and decides what the following parameters mean.
            // Kinds without a case are not checked.
            switch (line.Param(0)) {
            case 0:
                Id(file, at, TTable::Switch, line.Param(1));
                break;
            case 1:
                Id(file, at, TTable::Variable, line.Param(1));
                // Parameter 2 tells whether the variable is compared with a constant or with
                // another variable. Only in the second case is parameter 3 an id; as a constant it
                // may have any value.
                if (line.Param(2) != 0) {
                    Id(file, at, TTable::Variable, line.Param(3));
                }
                break;
            case 4:
                Id(file, at, TTable::Item, line.Param(1));
                break;
            case 5:
                Id(file, at, TTable::Actor, line.Param(1));
                // Parameter 2 is the question asked about the actor. Only for 4, 5 and 6 is
                // parameter 3 an id, each time into a different table.
                if (line.Param(2) == 4) {
                    Id(file, at, TTable::Skill, line.Param(3));
                } else if (line.Param(2) == 5) {
                    Id(file, at, TTable::Item, line.Param(3));
                } else if (line.Param(2) == 6) {
                    Id(file, at, TTable::State, line.Param(3));
                }
                break;
            default:
                break;
            }
            break;
        case ScriptCode::kCallEvent:
            // With 0 the call names a common event. With 2 both of its numbers come from
            // variables, so the two variables are checked instead of what they hold.
            if (line.Param(0) == 0) {
                Id(file, at, TTable::CommonEvent, line.Param(1));
            } else if (line.Param(0) == 2) {
                Id(file, at, TTable::Variable, line.Param(1));
                Id(file, at, TTable::Variable, line.Param(2));
            }
            break;
        case kCallCommonEvent:
            Id(file, at, TTable::CommonEvent, line.Param(0));
            break;
        default:
            break;
        }
    }

    // Lines are numbered from 1 in the findings, and each command counts as one line, including
    // those CheckLine does not look into.
    void CheckScript(const std::string& file, const std::string& place,
                     const TQorEventScriptList& script) {
        for (int k = 0; k < script.Count(); ++k) {
            CheckLine(file, place + ", line " + std::to_string(k + 1), script.Line(k));
        }
    }

    // Walks the tables that hold references. Run calls it only after the database has loaded.
    // Records are named in findings by their own id, while parts such as pages, members, poses and
    // weapons are numbered by position from 1.
    void CheckDataBase() {
        const std::string file = kDataBaseFileName;
        TQorSystem& system = FDataBase.System();
        Image(file, "system", system.TitleName, "Title");
        Image(file, "system", system.GameOverName, "GameOver");
        Image(file, "system", system.SystemName, "System");
        Image(file, "system", system.System2Name, "System2");
        // The frame name can stay filled while the frame is turned off, so it is checked only when
        // it is shown.
        if (system.ShowFrame == 1) {
            Image(file, "system", system.FrameName, "Frame");
        }
        for (const std::string* charSet :
             {&system.BoatCharSet, &system.ShipCharSet, &system.AirshipCharSet}) {
            Image(file, "system", *charSet, "CharSet");
        }
        for (const TQorMusic* music :
             {&system.TitleMusic, &system.BattleMusic, &system.BattleEndMusic, &system.InnMusic,
              &system.BoatMusic, &system.ShipMusic, &system.AirshipMusic, &system.GameOverMusic}) {
            Music(file, "system", *music);
        }
        for (const TQorSound* sound :
             {&system.CursorSound, &system.DecisionSound, &system.CancelSound, &system.BuzzerSound,
              &system.BattleStartSound, &system.EscapeSound, &system.EnemyAttackSound,
              &system.EnemyDamageSound, &system.ActorDamageSound, &system.EvasionSound,
              &system.EnemyDeathSound, &system.ItemSound}) {
            Sound(file, "system", *sound);
        }
        for (int k = 0; k < system.PartyCount; ++k) {
            Id(file, "system, starting party", TTable::Actor, system.PartyActorAt(k));
        }
        for (int k = 0; k < FDataBase.Players().Count(); ++k) {
            const TQorPlayerItem& actor = *FDataBase.Players().ItemAt(k);
            const std::string at = "actor " + std::to_string(actor.Id());
            Image(file, at, actor.CharSetName, "CharSet");
            Image(file, at, actor.FaceName, "FaceSet");
            Animation(file, at + ", unarmed attack", actor.UnarmedAnimationId);
        }
        for (int k = 0; k < FDataBase.Skills().Count(); ++k) {
            const TQorSkillItem& skill = *FDataBase.Skills().ItemAt(k);
            const std::string at = "skill " + std::to_string(skill.Id());
            Sound(file, at, skill.Sound);
            Animation(file, at, skill.AnimationId);
        }
        for (int k = 0; k < FDataBase.Items().Count(); ++k) {
            const TQorItemItem& item = *FDataBase.Items().ItemAt(k);
            // Only weapons have their animation checked; the id stored with other items is passed
            // over.
            if (item.IsWeapon()) {
                Animation(file, "item " + std::to_string(item.Id()), item.AnimationId);
            }
        }
        for (int k = 0; k < FDataBase.Monsters().Count(); ++k) {
            const TQorMonsterItem& monster = *FDataBase.Monsters().ItemAt(k);
            Image(file, "monster " + std::to_string(monster.Id()), monster.BattlerName, "Monster");
        }
        for (int k = 0; k < FDataBase.MonGroups().Count(); ++k) {
            const TQorMonGroupItem& troop = *FDataBase.MonGroups().ItemAt(k);
            const std::string at = "troop " + std::to_string(troop.Id());
            for (int m = 0; m < troop.Members.Count(); ++m) {
                // The place gives the member's position in the troop, the text the monster it
                // names, as in "troop 3, member 2: monster 90 is beyond the database's 80".
                Id(file, at + ", member " + std::to_string(m + 1), TTable::Monster,
                   troop.Members.ItemAt(m)->MonsterId);
            }
            for (int p = 0; p < troop.Pages.Count(); ++p) {
                CheckScript(file, at + ", page " + std::to_string(p + 1),
                            troop.Pages.ItemAt(p)->Script);
            }
        }
        for (int k = 0; k < FDataBase.Grounds().Count(); ++k) {
            const TQorGroundItem& ground = *FDataBase.Grounds().ItemAt(k);
            const std::string at = "terrain " + std::to_string(ground.Id());
            if (ground.BackgroundType == 1) { // two frame layers instead of the backdrop
                Image(file, at, ground.FrontFrameName, "Frame");
                if (ground.BackFrameEnabled) {
                    Image(file, at, ground.BackFrameName, "Frame");
                }
            } else {
                Image(file, at, ground.BackdropName, "Backdrop");
            }
        }
        for (int k = 0; k < FDataBase.Animations2().Count(); ++k) {
            const TQorAnimation2Item& set = *FDataBase.Animations2().ItemAt(k);
            const std::string at = "battler animation " + std::to_string(set.Id());
            for (int p = 0; p < set.Poses.Count(); ++p) {
                const TQorBattleMyCharacterItem& pose = *set.Poses.ItemAt(p);
                const std::string posePlace = at + ", pose " + std::to_string(p + 1);
                // A pose is drawn either from a battle animation, given by id, or from a picture
                // file. Only the one its type selects is checked, so a leftover value in the other
                // does no harm.
                if (pose.AnimationType != 0) {
                    Animation(file, posePlace, pose.AnimationId);
                } else {
                    Image(file, posePlace, pose.FileName, "BattleCharSet");
                }
            }
            for (int w = 0; w < set.Weapons.Count(); ++w) {
                Image(file, at + ", weapon " + std::to_string(w + 1),
                      set.Weapons.ItemAt(w)->FileName, "BattleWeapon");
            }
        }
        for (int k = 0; k < FDataBase.Animations().Count(); ++k) {
            const TQorAnimationItem& animation = *FDataBase.Animations().ItemAt(k);
            const std::string at = "battle animation " + std::to_string(animation.Id());
            // Either picture folder serves: the large-cell kind lives in Battle2.
            if (!animation.FileName.empty() &&
                !fs::is_regular_file(
                    FAssets.FindAssetFile(animation.FileName, "Battle", ImageExtensions()))) {
                Image(file, at, animation.FileName, "Battle2");
            }
            for (int t = 0; t < animation.Timings.Count(); ++t) {
                const TQorAnimationTimingItem& timing = *animation.Timings.ItemAt(t);
                Sound(file, at + ", frame " + std::to_string(timing.Frame), timing.Sound);
            }
        }
        for (int k = 0; k < FDataBase.ChipSets().Count(); ++k) {
            const TQorChipSetItem& chipSet = *FDataBase.ChipSets().ItemAt(k);
            Image(file, "chipset " + std::to_string(chipSet.Id()), chipSet.FileName, "ChipSet");
        }
        for (int k = 0; k < FDataBase.CommonEvents().Count(); ++k) {
            const TQorCommonEventItem& event = *FDataBase.CommonEvents().ItemAt(k);
            const std::string at = "common event " + std::to_string(event.Id());
            // The switch id counts only while the condition is on; with it off the id may be
            // anything.
            if (event.SwitchCondition) {
                Id(file, at, TTable::Switch, event.SwitchId);
            }
            CheckScript(file, at, event.Script);
        }
    }

    // Checks the entries of the tree and the start positions. Only entries with an id above 0 that
    // are not areas need a map file, but music, backdrop and encounters are checked for the others
    // as well.
    void CheckMapTree() {
        const std::string file = kMapTreeFileName;
        for (int k = 0; k < FMapTree.Count(); ++k) {
            const TQorMapTreeItem& entry = *FMapTree.ItemAt(k);
            const std::string at =
                "map tree entry " + std::to_string(entry.Id()) + " (" + Utf8(entry.Name) + ")";
            if (entry.Id() > 0 && !entry.IsArea() && !MapExists(entry.Id())) {
                Report(file, at, TQorMap::MapFileName(entry.Id()) + " does not exist");
            }
            // Only this type plays the entry's own music; with the others the stored name has no
            // effect and is not checked. The same holds for the backdrop below.
            if (entry.MusicType == TQorMapTreeItem::kMusicPlay) {
                Music(file, at, entry.Music);
            }
            if (entry.BackdropType == TQorMapTreeItem::kBackdropOwn) {
                Image(file, at, entry.BackdropName, "Backdrop");
            }
            for (int e = 0; e < entry.Encounters.Count(); ++e) {
                Id(file, at + ", encounter " + std::to_string(e + 1), TTable::Troop,
                   entry.Encounters.ItemAt(e)->TroopId);
            }
        }
        const TQorMapStartPosition& start = FMapTree.StartPosition;
        // In the order of the start position's indexes: 0 is the party, 1 to 3 are the vehicles.
        const char* who[] = {"party", "boat", "ship", "airship"};
        for (int k = 0; k < 4; ++k) {
            // Vehicles without a start map are not on any map.
            if (k == 0 || start.StartMapId(k) != 0) {
                Place(file, std::string("start position of the ") + who[k], start.StartMapId(k),
                      start.StartX(k), start.StartY(k));
            }
        }
    }

    // Checks one loaded map: its chipset, its panorama when enabled, and each page of its events.
    // The name is that of the map's file and stands first in the findings; the id only goes into
    // the place.
    void CheckMap(const std::string& file, int32_t id, const TQorMap& map) {
        const std::string at = "map " + std::to_string(id);
        Id(file, at, TTable::ChipSet, map.ChipSetId);
        if (map.PanoramaEnabled) {
            Image(file, at, map.PanoramaName, "Panorama");
        }
        for (int e = 0; e < map.Events.Count(); ++e) {
            const TQorEventItem& event = *map.Events.ItemAt(e);
            const std::string eventAt = at + ", event " + std::to_string(event.Id());
            for (int p = 0; p < event.Pages.Count(); ++p) {
                const TQorEventPageItem& page = *event.Pages.ItemAt(p);
                const std::string pageAt = eventAt + ", page " + std::to_string(p + 1);
                const TQorEventCondition& c = page.Condition;
                // The page stores an id for each kind of condition, whether it is used or not.
                // Only conditions whose flag is set are checked, so an unused id does not turn
                // into a finding.
                if (c.Has(TQorEventCondition::kSwitchA)) {
                    Id(file, pageAt, TTable::Switch, c.SwitchAId);
                }
                if (c.Has(TQorEventCondition::kSwitchB)) {
                    Id(file, pageAt, TTable::Switch, c.SwitchBId);
                }
                if (c.Has(TQorEventCondition::kVariable)) {
                    Id(file, pageAt, TTable::Variable, c.VariableId);
                }
                if (c.Has(TQorEventCondition::kItem)) {
                    Id(file, pageAt, TTable::Item, c.ItemId);
                }
                if (c.Has(TQorEventCondition::kActor)) {
                    Id(file, pageAt, TTable::Actor, c.ActorId);
                }
                // A page without a character picture has an empty name, which Asset lets pass.
                Image(file, pageAt, page.CharSetName, "CharSet");
                CheckScript(file, pageAt, page.Script);
            }
        }
    }

    // Must stay declared before FAssets: members are initialised in the order of declaration, and
    // FAssets is built from this folder.
    std::string FFolder;
    TAssetLookup FAssets;
    TQorDataBase FDataBase;
    TQorMapTree FMapTree;
    // Maps already asked for, by id. A null pointer marks one that was tried and could not be
    // loaded, which keeps its read error from being reported twice.
    std::map<int32_t, std::unique_ptr<TQorMap>> FMaps;
    bool FDataBaseRead = false;
    std::vector<TCheckFinding> FFindings;
};

} // namespace

// Each call uses a new checker, so nothing is cached between calls and changed files are read
// again.
std::vector<TCheckFinding> CheckGame(const std::string& gameFolder,
                                     const std::optional<std::string>& rtp) {
    return TChecker(gameFolder, rtp).Run();
}

std::string FindingLine(const TCheckFinding& finding) {
    return finding.File + ": " + finding.Place + ": " + finding.What;
}

nlohmann::json FindingsToJson(const std::vector<TCheckFinding>& findings) {
    // Starting from an explicit array makes a game without findings give [] and not null.
    nlohmann::json out = nlohmann::json::array();
    for (const TCheckFinding& f : findings) {
        out.push_back({{"file", f.File}, {"place", f.Place}, {"problem", f.What}});
    }
    return out;
}
