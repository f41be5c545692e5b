#pragma once

#include <cstdint>
#include <string>

class TQorgCommandTable;
class TQorgMonster;
class TQorgMonsterItem;
struct TCommandWorld;

// Who flees in a forced flight.
inline constexpr int kFleeParty = 0;
inline constexpr int kFleeAllEnemies = 1;
inline constexpr int kFleeOneEnemy = 2;

// What the battle's commands ask of the battle scene.
class TBattleCommandHost {
public:
    virtual ~TBattleCommandHost() = default;
    virtual bool BattleRunning() const = 0;
    virtual TQorgMonster& Troop() = 0;
    // checkSurround: the surround formations forbid it.
    virtual void ForceFlee(int who, int32_t enemy, bool checkSurround) = 0;
    // An enemy's HP went to 0 by a command: the defeat sound and its fading.
    virtual void EnemyDied(TQorgMonsterItem& monster) = 0;
    virtual void ChangeBackdrop(const std::string& name) = 0;
    // enemy < 0: every enemy.
    virtual void ShowAnimationOnEnemies(int32_t animation, int32_t enemy, bool wait) = 0;
    // actor < 0: the whole party; an actor outside the party: nothing.
    virtual void ShowAnimationOnActors(int32_t animation, int32_t actor, bool wait) = 0;
    [[noreturn]] virtual void EndBattleNow() = 0;
    virtual bool ActorCanAct(int32_t actorId) const = 0;
    // The enemy (troop index from 0) is being chosen as a target.
    virtual bool IsCurrentTarget(int32_t enemy) const = 0;
    // The actor is the one acting and uses that battle command.
    virtual bool ActorUsesCommand(int32_t actorId, int32_t command) const = 0;
    // A member added mid-battle is placed and given its gauge.
    virtual void PrepareJoiningActor(int32_t actorId) = 0;
    // The battle's party order, windows and battler looks again.
    virtual void RefreshParty() = 0;
    virtual void FadeOutBattle(double step) = 0;
};

// The battle's side of the commands, on top of a table that holds the field's: the
// battle-only commands and the battle parts of the variable, party, equipment, game-over,
// battle-value and battle-branch commands (which keep the table's handlers for the rest).
void RegisterBattleCommands(TQorgCommandTable& table, TCommandWorld& world,
                            TBattleCommandHost& battle);
