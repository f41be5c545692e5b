#pragma once

#include <cstdint>

class TQorgCommandTable;
struct TCommandWorld;

// The event commands of messages, switches, variables, timers, gold, items, the party, the
// actors and the flow of a script (branches, labels, loops, erase event, comments). The world
// must outlive the table: the commands keep it.
void RegisterDataCommands(TQorgCommandTable& table, TCommandWorld& world);

// Command codes of this unit besides those the machine names.
namespace DataCode {
inline constexpr int32_t kMessageLine = 20110; // a further line of a message
inline constexpr int32_t kCommentLine = 22410; // a further line of a comment
inline constexpr int32_t kActorBattleValues = 1007;
inline constexpr int32_t kChangeClass = 1008;
inline constexpr int32_t kChangeBattleCommands = 1009;
inline constexpr int32_t kSwitches = 10210;
inline constexpr int32_t kVariables = 10220;
inline constexpr int32_t kTimer = 10230;
inline constexpr int32_t kGold = 10310;
inline constexpr int32_t kItems = 10320;
inline constexpr int32_t kPartyMembers = 10330;
inline constexpr int32_t kExperience = 10410;
inline constexpr int32_t kLevel = 10420;
inline constexpr int32_t kParameters = 10430;
inline constexpr int32_t kSkills = 10440;
inline constexpr int32_t kEquipment = 10450;
inline constexpr int32_t kHp = 10460;
inline constexpr int32_t kSp = 10470;
inline constexpr int32_t kState = 10480;
inline constexpr int32_t kFullRecovery = 10490;
inline constexpr int32_t kSimulatedAttack = 10500;
inline constexpr int32_t kActorName = 10610;
inline constexpr int32_t kActorTitle = 10620;
inline constexpr int32_t kActorGraphic = 10630;
inline constexpr int32_t kActorFace = 10640;
inline constexpr int32_t kEraseEvent = 12320;
inline constexpr int32_t kComment = 12410;
} // namespace DataCode
