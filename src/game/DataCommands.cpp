#include "game/DataCommands.h"

#include "audio/Harmony.h"
#include "base/Helpers.h"
#include "data/Catalog.h"
#include "data/DataBaseObj.h"
#include "game/EventCommands.h"
#include "game/LGD_Character.h"
#include "game/LGD_Party.h"
#include "game/LGD_PartyInfo.h"
#include "game/LGD_Player.h"
#include "game/LGD_Scripter.h"
#include "game/LGD_System.h"
#include "ui/MessageWindow.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kPageLines = TQorMessageWindow::kMaxLines;
constexpr int32_t kVariableLimit = 9999999;
constexpr int kChoiceCancelCase = 5; // cancelling goes to a case of its own (number 4)
constexpr int kLastChoiceCase = 3;

using TLines = std::span<const TQorEventScriptLine>;

// Parameter i, or def when the line is shorter (lines of older editors stop early).
int32_t Param(const TQorEventScriptLine& line, int i, int32_t def = 0) {
    return i < line.ParamCount() ? line.Param(i) : def;
}

bool Flag(const TQorEventScriptLine& line, int i) {
    return Param(line, i) != 0;
}

// A selector at i: 0 the next parameter is the value, otherwise the number of a variable.
int32_t PairValue(const TQorgSystem& system, const TQorEventScriptLine& line, int i) {
    const int32_t value = Param(line, i + 1);
    return Param(line, i) == 0 ? value : system.GetVariable(value);
}

// The switches or variables a switch or variable operation names (p0, p1, p2); empty when
// the range is reversed. Numbers below 1 are never stored, so the range starts at 1 at the
// lowest (a range from a huge negative number would otherwise idle for billions of turns).
struct TRange {
    int64_t First = 1;
    int64_t Last = 0;
};

TRange TargetRange(const TQorgSystem& system, const TQorEventScriptLine& line) {
    switch (Param(line, 0)) {
    case 0:
        return {Param(line, 1), Param(line, 1)};
    case 1:
        return {std::max<int64_t>(1, Param(line, 1)), Param(line, 2)};
    case 2: {
        const int32_t n = system.GetVariable(Param(line, 1));
        return {n, n};
    }
    default:
        return {};
    }
}

void Refresh(TQorgBaseScripter& s) {
    s.Host().RefreshEventPages();
}

// After commands that can kill actors or change the party: on the field, a party without a
// living member ends the game.
void CheckGameOver(TCommandWorld& world) {
    if (world.Field != nullptr && world.System.Scene == 0) {
        world.Field->CheckGameOver();
    }
}

// The actors an actor command acts on (p0, p1): every member in party order, actor p1, or
// the actor whose number is in variable p1. An actor the game lacks raises its lookup error.
std::vector<TQorgPlayerItem*> TargetActors(TCommandWorld& world, const TQorEventScriptLine& line) {
    std::vector<TQorgPlayerItem*> actors;
    switch (Param(line, 0)) {
    case 0:
        for (int i = 0; i < world.PartyInfo.MemberCount(); ++i) {
            if (TQorgPlayerItem* member = world.PartyInfo.Member(i)) {
                actors.push_back(member);
            }
        }
        break;
    case 1:
        actors.push_back(&world.Players.Actor(Param(line, 1)));
        break;
    case 2:
        actors.push_back(&world.Players.Actor(world.System.GetVariable(Param(line, 1))));
        break;
    default:
        break;
    }
    return actors;
}

// A character number of a command; one that names no character is the data's fault.
TQorgCharacter& CharacterOf(TQorgBaseScripter& s, const TQorgScriptData& frame, int32_t number) {
    TQorgCharacter* character = s.ResolveCharacter(number, frame);
    if (character == nullptr) {
        throw std::runtime_error(kMsgInvalidEvent);
    }
    return *character;
}

// ---- Messages

bool WindowShownAndOpen(const TQorMessageWindow& window) {
    return window.Exists() && window.CloseStage() == 0;
}

// A new page for the event's own text, unless the window already shows one (a message that
// runs its choices or number input at once).
void EnsurePage(TCommandWorld& world) {
    if (!WindowShownAndOpen(world.MessageWindow)) {
        world.System.EventMessage = true;
        world.MessageWindow.Open();
    }
}

// The choice cases of a show-choices line at index at, counted at its indent until a line at
// that indent (or above it) is not a case; the bodies of the cases lie deeper and are passed.
int CountChoiceCases(TLines lines, size_t at) {
    const int32_t indent = lines[at].Indent;
    int count = 0;
    for (size_t i = at + 1; i < lines.size(); ++i) {
        const TQorEventScriptLine& l = lines[i];
        if (l.Indent > indent) {
            continue;
        }
        if (l.Indent < indent || l.Code != ScriptCode::kChoiceCase) {
            break;
        }
        ++count;
    }
    return count;
}

bool ShowChoices(TCommandWorld& world, TQorgBaseScripter& s, TQorgScriptData& frame,
                 const TQorEventScriptLine& line) {
    EnsurePage(world);
    TQorMessageWindow& window = world.MessageWindow;
    const int32_t cancel = Param(line, 0);
    window.SetChoiceCancel(cancel >= 0 && cancel <= kChoiceCancelCase ? cancel : 0);
    const TLines lines = frame.FScript.Lines();
    for (auto i = static_cast<size_t>(std::max(frame.FIp, 0)); i < lines.size(); ++i) {
        const TQorEventScriptLine& l = lines[i];
        if (l.Indent > line.Indent) {
            continue;
        }
        if (l.Indent < line.Indent || l.Code != ScriptCode::kChoiceCase ||
            l.Param(0) > kLastChoiceCase) {
            break;
        }
        window.AddChoiceLine(l.Text);
    }
    // The window keeps the entry's address: no line of this frame runs (and grows its table)
    // before the window has stored the choice.
    window.SetChoiceResult(&frame.LevelResult(line.Indent));
    s.FWaitMessage = true;
    return true;
}

bool InputNumber(TCommandWorld& world, TQorgBaseScripter& s, TQorgScriptData&,
                 const TQorEventScriptLine& line) {
    EnsurePage(world);
    world.MessageWindow.SetNumberInput(Param(line, 0), Param(line, 1));
    s.FWaitMessage = true;
    return true;
}

bool ShowMessage(TCommandWorld& world, TQorgBaseScripter& s, TQorgScriptData& frame,
                 const TQorEventScriptLine& line) {
    TQorMessageWindow& window = world.MessageWindow;
    world.System.EventMessage = true;
    window.Open();
    window.AddLine(line.Text);
    const TLines lines = frame.FScript.Lines();
    const auto count = static_cast<int32_t>(lines.size());
    while (frame.FIp >= 0 && frame.FIp < count &&
           lines[static_cast<size_t>(frame.FIp)].Code == DataCode::kMessageLine) {
        window.AddLine(lines[static_cast<size_t>(frame.FIp)].Text); // a fifth line is dropped
        ++frame.FIp;
    }
    s.FWaitMessage = true;
    if (frame.FIp < 0 || frame.FIp >= count) {
        return true;
    }
    // Choices or a number input that fit below the text share its page.
    const auto next = static_cast<size_t>(frame.FIp);
    const TQorEventScriptLine& following = lines[next];
    if (following.Code == ScriptCode::kShowChoices) {
        int needed = CountChoiceCases(lines, next) + window.LineCount();
        if (following.Param(0) == kChoiceCancelCase) {
            --needed; // the cancel case is not shown
        }
        if (needed <= kPageLines) {
            ++frame.FIp;
            return ShowChoices(world, s, frame, following);
        }
    } else if (following.Code == ScriptCode::kInputNumber && window.LineCount() < kPageLines) {
        ++frame.FIp;
        return InputNumber(world, s, frame, following);
    }
    return true;
}

bool MessageOptions(TCommandWorld& world, const TQorEventScriptLine& line) {
    TQorgSystem& system = world.System;
    system.MessageTransparent = Param(line, 0);
    system.MessagePosition = Param(line, 1);
    system.MessageAutoPosition = Flag(line, 2);
    system.MessageContinueEvents = Flag(line, 3);
    return true;
}

bool SelectFace(TCommandWorld& world, const TQorEventScriptLine& line) {
    TQorgSystem& system = world.System;
    system.FaceName = line.Text;
    system.FaceIndex = Param(line, 0);
    system.FaceRight = Param(line, 1);
    system.FaceFlipped = Flag(line, 2);
    system.LoadFace();
    return true;
}

// ---- Switches, variables and timers

bool SwitchOperation(TCommandWorld& world, TQorgBaseScripter& s, const TQorEventScriptLine& line) {
    TQorgSystem& system = world.System;
    const TRange range = TargetRange(system, line);
    const int32_t operation = Param(line, 3);
    if (operation >= 0 && operation <= 2) {
        for (int64_t i = range.First; i <= range.Last; ++i) {
            const int n = static_cast<int>(i);
            const bool on = operation == 0 || (operation == 2 && system.GetSwitch(n) == 0);
            system.SetSwitch(n, on ? 1 : 0);
        }
    }
    Refresh(s);
    return true;
}

int32_t RandomBetween(int32_t a, int32_t b) {
    const int64_t low = std::min(a, b);
    const int64_t span = int64_t{std::max(a, b)} - low + 1;
    // The generator takes an int: a span past it (only the two extremes of the 32-bit range
    // give one) draws from the largest span it can.
    const int n = static_cast<int>(std::min<int64_t>(span, std::numeric_limits<int>::max()));
    return static_cast<int32_t>(low + Random(n));
}

int32_t ActorValue(const TQorgPlayerItem& actor, int32_t kind) {
    switch (kind) {
    case 0:
        return actor.FLevel;
    case 1:
        return actor.FExp;
    case 2:
        return actor.FHp;
    case 3:
        return actor.FSp;
    case 4:
        return actor.GetMaxHp();
    case 5:
        return actor.GetMaxSp();
    case 6:
        return actor.GetAttack();
    case 7:
        return actor.GetDefense();
    case 8:
        return actor.GetSpirit();
    case 9:
        return actor.GetAgility();
    default:
        return kind >= 10 && kind < 10 + kEquipmentSlotCount ? actor.EquipmentAt(kind - 10) : 0;
    }
}

int32_t CharacterValue(const TQorgCharacter& character, int32_t kind) {
    switch (kind) {
    case 0:
        return character.MapId();
    case 1:
        return character.X();
    case 2:
        return character.Y();
    case 3: {
        // Coded as the number pad: 8 up, 6 right, 2 down, 4 left.
        static constexpr int32_t kPad[] = {8, 6, 2, 4};
        const int facing = character.Facing();
        return facing >= 0 && facing < 4 ? kPad[facing] : 0;
    }
    case 4:
        return character.ScreenX();
    case 5:
        return character.ScreenY();
    default:
        return 0;
    }
}

int32_t GameValue(TCommandWorld& world, int32_t kind) {
    const TQorgPartyInfo& party = world.PartyInfo;
    switch (kind) {
    case 0:
        return party.Gold();
    case 1:
        return party.TimerSeconds(1);
    case 2:
        return party.MemberCount();
    case 3:
        return world.System.SaveCount;
    case 4:
        return party.FBattleCount;
    case 5:
        return party.FVictoryCount;
    case 6:
        return party.FDefeatCount;
    case 7:
        return party.FEscapeCount;
    case 8:
        return HarmonyMusicPosition();
    case 9:
        return party.TimerSeconds(2);
    default:
        return 0;
    }
}

// The operand of a variable operation (p4 the source, p5 and p6 its details). Enemies exist
// only in a battle; until the battle holds a troop they read as 0.
int32_t Operand(TCommandWorld& world, TQorgBaseScripter& s, const TQorgScriptData& frame,
                const TQorEventScriptLine& line) {
    TQorgSystem& system = world.System;
    const int32_t a = Param(line, 5);
    const int32_t b = Param(line, 6);
    switch (Param(line, 4)) {
    case 0:
        return a;
    case 1:
        return system.GetVariable(a);
    case 2:
        return system.GetVariable(system.GetVariable(a));
    case 3:
        return RandomBetween(a, b);
    case 4:
        return b == 0 ? world.PartyInfo.ItemCount(a)
                      : (b == 1 ? world.PartyInfo.EquippedCount(a) : 0);
    case 5:
        return ActorValue(world.Players.Actor(a), b);
    case 6:
        return CharacterValue(CharacterOf(s, frame, a), b);
    case 7:
        return GameValue(world, a);
    default:
        return 0;
    }
}

bool VariableOperation(TCommandWorld& world, TQorgBaseScripter& s, TQorgScriptData& frame,
                       const TQorEventScriptLine& line) {
    TQorgSystem& system = world.System;
    const TRange range = TargetRange(system, line);
    const int32_t operation = Param(line, 3);
    for (int64_t i = range.First; i <= range.Last && operation >= 0 && operation <= 5; ++i) {
        const int n = static_cast<int>(i);
        // Anew for each variable: a random operand differs from one to the next.
        int64_t operand = Operand(world, s, frame, line);
        const int64_t value = system.GetVariable(n);
        if (operation >= 4 && operand == 0) {
            operand = 1; // so division by 0 divides by 1 and its remainder is 0
        }
        int64_t result = 0;
        switch (operation) {
        case 0:
            result = operand;
            break;
        case 1:
            result = value + operand;
            break;
        case 2:
            result = value - operand;
            break;
        case 3:
            result = value * operand;
            break;
        case 4:
            result = value / operand;
            break;
        default:
            result = value % operand;
            break;
        }
        system.SetVariable(
            n, static_cast<int32_t>(std::clamp<int64_t>(result, -kVariableLimit, kVariableLimit)));
    }
    Refresh(s);
    return true;
}

bool TimerOperation(TCommandWorld& world, TQorgBaseScripter& s, const TQorEventScriptLine& line) {
    const int which = Param(line, 5) + 1; // p5 0 timer 1, 1 timer 2; others name no timer
    switch (Param(line, 0)) {
    case 0:
        world.PartyInfo.SetTimer(which, PairValue(world.System, line, 1));
        break;
    case 1:
        world.PartyInfo.StartTimer(which, Flag(line, 3), Flag(line, 4));
        break;
    case 2:
        world.PartyInfo.StopTimer(which);
        break;
    default:
        break;
    }
    Refresh(s);
    return true;
}

// ---- Gold, items and the party

bool ChangeGold(TCommandWorld& world, const TQorEventScriptLine& line) {
    const int32_t amount = PairValue(world.System, line, 1);
    if (Param(line, 0) == 0) {
        world.PartyInfo.GainGold(amount);
    } else {
        world.PartyInfo.LoseGold(amount);
    }
    return true;
}

bool ChangeItems(TCommandWorld& world, TQorgBaseScripter& s, const TQorEventScriptLine& line) {
    const int32_t item = PairValue(world.System, line, 1);
    const int32_t count = PairValue(world.System, line, 3);
    if (Param(line, 0) == 0) {
        world.PartyInfo.AddItem(item, count);
    } else {
        world.PartyInfo.LoseItem(item, count);
    }
    Refresh(s);
    return true;
}

bool ChangePartyMembers(TCommandWorld& world, TQorgBaseScripter& s,
                        const TQorEventScriptLine& line) {
    const int32_t actor = PairValue(world.System, line, 1);
    if (Param(line, 0) == 0) {
        world.PartyInfo.AddMember(actor);
    } else {
        world.PartyInfo.RemoveMember(actor);
    }
    world.Party.RefreshGraphic();
    Refresh(s);
    CheckGameOver(world);
    return true;
}

// ---- Actors

// Runs an actor command on its targets, then the game-over check.
template <class TAction>
bool ForTargets(TCommandWorld& world, const TQorEventScriptLine& line, TAction action) {
    for (TQorgPlayerItem* actor : TargetActors(world, line)) {
        action(*actor);
    }
    CheckGameOver(world);
    return true;
}

// The slot an item is equipped into; a weapon goes into the second hand beside a weapon in
// the first when the actor holds two weapons and neither needs both hands. -1: not equipment.
int EquipSlotFor(const TQorgPlayerItem& actor, const TQorItemItem& item, const TQorItem& items) {
    const int slot = item.EquipSlot();
    if (slot != 0 || !actor.FTwoWeapons || actor.EquipmentAt(1) != 0) {
        return slot;
    }
    const TQorItemItem* first =
        actor.EquipmentAt(0) == 0 ? nullptr : items.Find(actor.EquipmentAt(0));
    if (first != nullptr && first->IsWeapon() && !first->IsTwoHandedWeapon() &&
        !item.IsTwoHandedWeapon()) {
        return 1;
    }
    return slot;
}

bool ChangeEquipment(TCommandWorld& world, const TQorEventScriptLine& line) {
    if (Param(line, 2) == 0) {
        const int32_t id = PairValue(world.System, line, 3);
        if (id == 0) {
            return ForTargets(world, line, [](TQorgPlayerItem&) {});
        }
        const TQorItemItem& item = world.DataBase.Items().ItemById(id); // raises for a wrong id
        return ForTargets(world, line, [&](TQorgPlayerItem& actor) {
            const int slot = EquipSlotFor(actor, item, world.DataBase.Items());
            if (slot >= 0) {
                actor.ChangeEquipment(slot, id);
            }
        });
    }
    const int32_t slot = Param(line, 3);
    return ForTargets(world, line, [slot](TQorgPlayerItem& actor) {
        if (slot == kEquipmentSlotCount) {
            for (int i = 0; i < kEquipmentSlotCount; ++i) {
                actor.Unequip(i);
            }
        } else {
            actor.Unequip(slot); // a slot outside 0..4 changes nothing
        }
    });
}

// The damage of a simulated attack on an actor: p2 the attack, p3 and p4 how much defence
// and spirit take off, p5 the variance in tenths.
int32_t SimulatedDamage(const TQorgPlayerItem& actor, const TQorEventScriptLine& line) {
    int64_t damage = int64_t{Param(line, 2)} - int64_t{Param(line, 3)} * actor.GetDefense() / 400 -
                     int64_t{Param(line, 4)} * actor.GetSpirit() / 800;
    damage = std::max<int64_t>(0, damage);
    if (const int32_t variance = Param(line, 5); variance > 0) {
        const int64_t c = std::max<int64_t>(1, damage * variance / 10);
        const int n = static_cast<int>(std::min<int64_t>(c + 1, std::numeric_limits<int>::max()));
        damage += Random(n) - c / 2;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(damage, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

bool SimulatedAttack(TCommandWorld& world, const TQorEventScriptLine& line) {
    return ForTargets(world, line, [&](TQorgPlayerItem& actor) {
        const int32_t damage = SimulatedDamage(actor, line);
        if (Flag(line, 6)) {
            world.System.SetVariable(Param(line, 7), damage);
        }
        actor.DamageHp(damage, true);
    });
}

// ---- Flow

bool Condition(TCommandWorld& world, TQorgBaseScripter& s, const TQorgScriptData& frame,
               const TQorEventScriptLine& line) {
    const TQorgSystem& system = world.System;
    const TQorgPartyInfo& party = world.PartyInfo;
    const int32_t p1 = Param(line, 1);
    const int32_t p2 = Param(line, 2);
    // "at least p1" (p2 = 0) or "at most p1".
    const auto bound = [&](int32_t value) { return p2 == 0 ? value >= p1 : value <= p1; };
    switch (Param(line, 0)) {
    case 0:
        return (system.GetSwitch(p1) != 0) == (p2 == 0);
    case 1: {
        const int32_t value = system.GetVariable(p1);
        const int32_t other = PairValue(system, line, 2);
        switch (Param(line, 4)) {
        case 0:
            return value == other;
        case 1:
            return value >= other;
        case 2:
            return value <= other;
        case 3:
            return value > other;
        case 4:
            return value < other;
        case 5:
            return value != other;
        default:
            return false;
        }
    }
    case 2:
        return bound(party.TimerSeconds(1));
    case 3:
        return bound(party.Gold());
    case 4:
        return party.HasItem(p1) == (p2 == 0);
    case 5: {
        const TQorgPlayerItem& actor = world.Players.Actor(p1);
        const int32_t p3 = Param(line, 3);
        switch (p2) {
        case 0:
            return party.HasMember(p1);
        case 1:
            return actor.GetName() == line.Text;
        case 2:
            return actor.FLevel >= p3;
        case 3:
            return actor.FHp >= p3;
        case 4:
            return actor.KnowsSkill(p3);
        case 5:
            return p3 != 0 && std::find(actor.FEquipment.begin(), actor.FEquipment.end(), p3) !=
                                  actor.FEquipment.end();
        case 6:
            return actor.HasState(p3);
        default:
            return false;
        }
    }
    case 6:
        return CharacterOf(s, frame, p1).Facing() == p2;
    case 7:
        return world.Party.Aboard() && world.Party.VehicleKind() == p1 + 1;
    case 8:
        return frame.FByActionKey;
    case 9:
        return HarmonyMusicLooped();
    case 10:
        return bound(party.TimerSeconds(2));
    default:
        return false;
    }
}

bool EraseEvent(TQorgBaseScripter& s, TQorgScriptData& frame) {
    if (frame.FEventId != 0) {
        if (TQorgCharacter* event = s.Host().Character(frame.FEventId)) {
            event->SetActive(false);
        }
    }
    return true;
}

bool Comment(TQorgScriptData& frame) {
    const TLines lines = frame.FScript.Lines();
    while (frame.FIp >= 0 && frame.FIp < static_cast<int32_t>(lines.size()) &&
           lines[static_cast<size_t>(frame.FIp)].Code == DataCode::kCommentLine) {
        ++frame.FIp;
    }
    return true;
}

} // namespace

void RegisterDataCommands(TQorgCommandTable& table, TCommandWorld& world) {
    using TScripter = TQorgBaseScripter;
    using TFrame = TQorgScriptData;
    using TLine = TQorEventScriptLine;
    TCommandWorld& w = world;
    const auto add = [&table](int32_t code, TScriptCommand command) {
        table.Register(code, std::move(command));
    };

    // Messages.
    add(ScriptCode::kShowMessage,
        [&w](TScripter& s, TFrame& f, const TLine& l) { return ShowMessage(w, s, f, l); });
    add(ScriptCode::kMessageOptions,
        [&w](TScripter&, TFrame&, const TLine& l) { return MessageOptions(w, l); });
    add(ScriptCode::kSelectFace,
        [&w](TScripter&, TFrame&, const TLine& l) { return SelectFace(w, l); });
    add(ScriptCode::kShowChoices,
        [&w](TScripter& s, TFrame& f, const TLine& l) { return ShowChoices(w, s, f, l); });
    add(ScriptCode::kInputNumber,
        [&w](TScripter& s, TFrame& f, const TLine& l) { return InputNumber(w, s, f, l); });

    // Switches, variables and timers.
    add(DataCode::kSwitches,
        [&w](TScripter& s, TFrame&, const TLine& l) { return SwitchOperation(w, s, l); });
    add(DataCode::kVariables,
        [&w](TScripter& s, TFrame& f, const TLine& l) { return VariableOperation(w, s, f, l); });
    add(DataCode::kTimer,
        [&w](TScripter& s, TFrame&, const TLine& l) { return TimerOperation(w, s, l); });

    // Gold, items and the party.
    add(DataCode::kGold, [&w](TScripter&, TFrame&, const TLine& l) { return ChangeGold(w, l); });
    add(DataCode::kItems,
        [&w](TScripter& s, TFrame&, const TLine& l) { return ChangeItems(w, s, l); });
    add(DataCode::kPartyMembers,
        [&w](TScripter& s, TFrame&, const TLine& l) { return ChangePartyMembers(w, s, l); });

    // Actors: the target in p0 and p1, amounts as constant-or-variable pairs.
    add(DataCode::kExperience, [&w](TScripter&, TFrame&, const TLine& l) {
        const int32_t n = PairValue(w.System, l, 3);
        const bool gain = Param(l, 2) == 0;
        const bool show = Flag(l, 5);
        return ForTargets(w, l,
                          [&](TQorgPlayerItem& a) { gain ? a.GainExp(n, show) : a.LoseExp(n); });
    });
    add(DataCode::kLevel, [&w](TScripter&, TFrame&, const TLine& l) {
        const int32_t n = PairValue(w.System, l, 3);
        const bool raise = Param(l, 2) == 0;
        const bool show = Flag(l, 5);
        return ForTargets(
            w, l, [&](TQorgPlayerItem& a) { raise ? a.GainLevels(n, show) : a.LoseLevels(n); });
    });
    add(DataCode::kParameters, [&w](TScripter&, TFrame&, const TLine& l) {
        const int64_t n = PairValue(w.System, l, 4);
        const auto change = static_cast<int32_t>(
            std::clamp<int64_t>(Param(l, 2) == 0 ? n : -n, INT32_MIN, INT32_MAX));
        const int kind = Param(l, 3);
        return ForTargets(w, l, [&](TQorgPlayerItem& a) { a.ChangeBaseStat(kind, change); });
    });
    add(DataCode::kSkills, [&w](TScripter&, TFrame&, const TLine& l) {
        const int32_t skill = PairValue(w.System, l, 3);
        const bool learn = Param(l, 2) == 0;
        return ForTargets(
            w, l, [&](TQorgPlayerItem& a) { learn ? a.LearnSkill(skill) : a.ForgetSkill(skill); });
    });
    add(DataCode::kEquipment,
        [&w](TScripter&, TFrame&, const TLine& l) { return ChangeEquipment(w, l); });
    add(DataCode::kHp, [&w](TScripter&, TFrame&, const TLine& l) {
        const int32_t n = PairValue(w.System, l, 3);
        const bool raise = Param(l, 2) == 0;
        const bool mayKill = Param(l, 5) == 1;
        return ForTargets(w, l, [&](TQorgPlayerItem& a) {
            if (raise) {
                a.HealHp(n); // never a dead actor
            } else {
                a.DamageHp(n, mayKill); // else HP stops at 1
            }
        });
    });
    add(DataCode::kSp, [&w](TScripter&, TFrame&, const TLine& l) {
        const int32_t n = PairValue(w.System, l, 3);
        const bool raise = Param(l, 2) == 0;
        return ForTargets(w, l, [&](TQorgPlayerItem& a) {
            if (raise) {
                a.GainSp(n);
            } else {
                a.LoseSp(n);
            }
        });
    });
    add(DataCode::kState, [&w](TScripter&, TFrame&, const TLine& l) {
        const int32_t state = Param(l, 3);
        const bool addState = Param(l, 2) == 0;
        return ForTargets(
            w, l, [&](TQorgPlayerItem& a) { addState ? a.AddState(state) : a.RemoveState(state); });
    });
    add(DataCode::kFullRecovery, [&w](TScripter&, TFrame&, const TLine& l) {
        return ForTargets(w, l, [](TQorgPlayerItem& a) { a.FullRecover(); });
    });
    add(DataCode::kSimulatedAttack,
        [&w](TScripter&, TFrame&, const TLine& l) { return SimulatedAttack(w, l); });
    add(DataCode::kChangeClass, [&w](TScripter&, TFrame&, const TLine& l) {
        return ForTargets(w, l, [&](TQorgPlayerItem& a) {
            a.ChangeClass(Param(l, 2), Flag(l, 3), Flag(l, 4), Param(l, 5), Param(l, 6));
        });
    });
    add(DataCode::kChangeBattleCommands, [&w](TScripter&, TFrame&, const TLine& l) {
        return ForTargets(
            w, l, [&](TQorgPlayerItem& a) { a.ChangeBattleCommand(Param(l, 2), Flag(l, 3)); });
    });
    // The two values belong to the battle's display of the actor, which exists only while a
    // battle runs; until then the command changes nothing (and a missing actor is no error).
    add(DataCode::kActorBattleValues, [](TScripter&, TFrame&, const TLine&) { return true; });
    add(DataCode::kActorName, [&w](TScripter&, TFrame&, const TLine& l) {
        w.Players.Actor(Param(l, 0)).SetName(l.Text);
        return true;
    });
    add(DataCode::kActorTitle, [&w](TScripter&, TFrame&, const TLine& l) {
        w.Players.Actor(Param(l, 0)).SetTitle(l.Text);
        return true;
    });
    add(DataCode::kActorGraphic, [&w](TScripter&, TFrame&, const TLine& l) {
        w.Players.Actor(Param(l, 0)).SetCharSet(l.Text, Param(l, 1), Flag(l, 2));
        w.Party.RefreshGraphic();
        return true;
    });
    add(DataCode::kActorFace, [&w](TScripter&, TFrame&, const TLine& l) {
        const int32_t id = Param(l, 0);
        w.Players.Actor(id).SetFace(l.Text, Param(l, 1));
        for (int slot = 0; slot < w.PartyInfo.MemberCount(); ++slot) {
            if (w.PartyInfo.MemberId(slot) == id) {
                w.PartyInfo.LoadFace(slot);
            }
        }
        return true;
    });

    // Flow.
    add(ScriptCode::kConditionalBranch, [&w](TScripter& s, TFrame& f, const TLine& l) {
        TQorgBaseScripter::RunBranch(f, l, Condition(w, s, f, l));
        return true;
    });
    add(ScriptCode::kLabel, [](TScripter&, TFrame&, const TLine&) { return true; });
    add(ScriptCode::kLoop, [](TScripter&, TFrame&, const TLine&) { return true; });
    add(DataCode::kEraseEvent,
        [](TScripter& s, TFrame& f, const TLine&) { return EraseEvent(s, f); });
    add(DataCode::kComment, [](TScripter&, TFrame& f, const TLine&) { return Comment(f); });
}
