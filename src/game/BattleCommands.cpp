/*
 * Connects the event command table to a running battle, so that script lines can change enemies,
 * the backdrop, animations, branches and the battle's end. Some codes get a handler of their own;
 * others wrap the handler already in the table and add the battle's part before or after it.
 * Registration must therefore come after that of the wrapped commands. The handlers share the
 * world and the battle host by reference and ask BattleRunning before they touch the battle.
 */
#include "game/BattleCommands.h"

#include "data/DataBaseObj.h"
#include "data/LD_Animation.h"
#include "game/DataCommands.h"
#include "game/EventCommands.h"
#include "game/LGD_Monster.h"
#include "game/LGD_PartyInfo.h"
#include "game/LGD_Player.h"
#include "game/LGD_Scripter.h"
#include "game/LGD_System.h"
#include "game/MapCommands.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

using TLine = TQorEventScriptLine;

// A constant (selector 0) or the value of a variable (selector 1).
int32_t Operand(const TQorgSystem& system, int32_t selector, int32_t value) {
    // Any selector other than 0 reads the variable.
    return selector == 0 ? value : system.GetVariable(value);
}

// Reads one value of an enemy for the variable command. A missing enemy or an unknown value number
// gives 0, so a script can go on.
int32_t EnemyValue(TQorgMonster& troop, int32_t enemy, int32_t which) {
    const TQorgMonsterItem* m = troop.Member(enemy);
    if (!m) {
        return 0;
    }
    switch (which) {
    case 0:
        return m->FHp;
    case 1:
        return m->FSp;
    case 2:
        return m->GetMaxHp();
    case 3:
        return m->GetMaxSp();
    case 4:
        return m->GetAttack();
    case 5:
        return m->GetDefense();
    case 6:
        return m->GetSpirit();
    case 7:
        return m->GetAgility();
    default:
        return 0;
    }
}

int AnimationFrames(TQorDataBase& dataBase, int32_t animation) {
    const TQorAnimationItem* record = dataBase.Animations().Find(animation);
    // An unknown animation counts as 0 frames, which makes the wait for it 0 as well.
    return record ? record->Frames.Count() : 0;
}

} // namespace

void RegisterBattleCommands(TQorgCommandTable& table, TCommandWorld& world,
                            TBattleCommandHost& battle) {
    using TScripter = TQorgBaseScripter;
    using TFrame = TQorgScriptData;
    // The handler the table held before, for the cases the battle leaves to it.
    const auto previous = [&table](int32_t code) {
        // Copied, because Register then puts a new handler under the same code; a pointer into the
        // table could lead that handler back to itself. It must be called before the Register it
        // serves.
        const TScriptCommand* found = table.Find(code);
        return found ? std::make_shared<TScriptCommand>(*found) : nullptr;
    };
    // The handlers keep these references after this function returns, so both objects must outlive
    // every use of the commands.
    TCommandWorld& w = world;
    TBattleCommandHost& b = battle;

    table.Register(MapCode::kForceFlee, [&b](TScripter&, TFrame&, const TLine& l) {
        if (b.BattleRunning()) {
            // The third parameter is optional; a shorter line passes false.
            b.ForceFlee(l.Param(0), l.Param(1), l.ParamCount() > 2 && l.Param(2) != 0);
        }
        return true;
    });
    table.Register(MapCode::kEnemyHp, [&w, &b](TScripter&, TFrame&, const TLine& l) {
        TQorgMonsterItem* m = b.Troop().Member(l.Param(0));
        if (!m || !b.BattleRunning()) {
            return true;
        }
        int32_t n = 0;
        switch (l.Param(2)) {
        case 0:
            n = l.Param(3);
            break;
        case 1:
            n = w.System.GetVariable(l.Param(3));
            break;
        default:
            // A percentage of the enemy's current HP, at least 1: 15 percent of 250 is 37, and 10
            // percent of 3 would be 0 and becomes 1. The product is taken in 64 bits so that it
            // cannot overflow.
            n = std::max<int32_t>(1, static_cast<int32_t>(int64_t{m->FHp} * l.Param(3) / 100));
            break;
        }
        if (l.Param(1) == 0) {
            // Healing leaves an enemy at 0 HP as it is, so this command cannot revive one.
            if (m->FHp > 0) {
                m->HealHp(n);
            }
            return true;
        }
        // Noted before the damage, so that EnemyDied is called only when this command brings the
        // HP to 0, not again for an enemy that was already down.
        const bool wasAlive = m->FHp > 0;
        m->DamageHp(n, l.Param(4) != 0);
        if (wasAlive && m->FHp == 0) {
            b.EnemyDied(*m);
        }
        return true;
    });
    table.Register(MapCode::kEnemySp, [&w, &b](TScripter&, TFrame&, const TLine& l) {
        TQorgMonsterItem* m = b.Troop().Member(l.Param(0));
        if (!m || !b.BattleRunning()) {
            return true;
        }
        // Param(2) tells whether Param(3) is the amount itself or the number of the variable that
        // holds it.
        const int32_t n = Operand(w.System, l.Param(2), l.Param(3));
        if (l.Param(1) == 0) {
            m->GainSp(n);
        } else {
            m->LoseSp(n);
        }
        return true;
    });
    table.Register(MapCode::kEnemyState, [&b](TScripter&, TFrame&, const TLine& l) {
        TQorgMonsterItem* m = b.Troop().Member(l.Param(0));
        if (!m || !b.BattleRunning()) {
            return true;
        }
        // A state change can bring the HP to 0 too, so the same before-and-after check reports the
        // death.
        const bool wasAlive = m->FHp > 0;
        if (l.Param(1) == 0) {
            m->AddState(l.Param(2));
        } else {
            m->RemoveState(l.Param(2));
        }
        if (wasAlive && m->FHp == 0) {
            b.EnemyDied(*m);
        }
        return true;
    });
    table.Register(MapCode::kShowEnemy, [&b](TScripter&, TFrame&, const TLine& l) {
        if (TQorgMonsterItem* m = b.Troop().Member(l.Param(0)); m && b.BattleRunning()) {
            m->FPresent = true;
        }
        return true;
    });
    table.Register(MapCode::kBattleBackground, [&b](TScripter&, TFrame&, const TLine& l) {
        if (b.BattleRunning()) {
            b.ChangeBackdrop(l.Text);
        }
        return true;
    });
    table.Register(MapCode::kBattleAnimation, [&w, &b](TScripter& s, TFrame&, const TLine& l) {
        if (!b.BattleRunning()) {
            return true;
        }
        const bool onActors = l.ParamCount() > 4 && l.Param(3) != 0;
        if (onActors) {
            b.ShowAnimationOnActors(l.Param(0), l.Param(1), l.Param(2) != 0);
        } else {
            b.ShowAnimationOnEnemies(l.Param(0), l.Param(1), l.Param(2) != 0);
        }
        if (l.Param(2) != 0) {
            // Two waiting frames for each animation frame: a record of 15 frames holds the script
            // for 30.
            s.FWaitFrames = 2 * AnimationFrames(w.DataBase, l.Param(0));
        }
        return true;
    });
    table.Register(MapCode::kEndBattle, [&b](TScripter&, TFrame&, const TLine&) {
        if (b.BattleRunning()) {
            b.EndBattleNow();
        }
        return true;
    });

    // Kinds 0 and 1 (switch, variable) and unknown kinds stay with the table's branch.
    auto branch = previous(ScriptCode::kBattleBranch);
    table.Register(ScriptCode::kBattleBranch,
                   [&w, &b, branch](TScripter& s, TFrame& frame, const TLine& l) {
                       const int kind = l.Param(0);
                       // Only kinds 2 to 5 are answered here; the default case further down is
                       // therefore kind 5.
                       if (kind < 2 || kind > 5) {
                           return branch ? (*branch)(s, frame, l) : true;
                       }
                       // Stays false outside a battle, and RunBranch is still called with it, so
                       // the script takes a definite path.
                       bool holds = false;
                       if (b.BattleRunning()) {
                           switch (kind) {
                           case 2:
                               holds = b.ActorCanAct(l.Param(1));
                               break;
                           case 3: {
                               // The enemy may be missing, so the pointer is tested before its
                               // state; a missing enemy makes the condition false.
                               const TQorgMonsterItem* m = b.Troop().Member(l.Param(1));
                               holds = m && m->IsAlive() && m->CanAct();
                               break;
                           }
                           case 4:
                               holds = b.IsCurrentTarget(l.Param(1));
                               break;
                           default:
                               holds = b.ActorUsesCommand(l.Param(1), l.Param(2));
                               break;
                           }
                       }
                       (void)w;
                       TQorgBaseScripter::RunBranch(frame, l, holds);
                       return true;
                   });

    // Operand 8, an enemy's value, becomes the constant it reads; the rest stays the table's.
    auto variable = previous(DataCode::kVariables);
    table.Register(DataCode::kVariables, [&b, variable](TScripter& s, TFrame& frame,
                                                        const TLine& l) {
        // Without an earlier handler there is nothing that could store the result, so the line is
        // passed over.
        if (!variable) {
            return true;
        }
        if (l.Param(4) != 8) {
            return (*variable)(s, frame, l);
        }
        // Works on a copy, as the script line itself must keep operand 8 for its next run. If
        // Param(5) is enemy 2, Param(6) is 0 and that enemy has 120 HP, the copy gets 0 in
        // Param(4) and 120 in Param(5). Outside a battle the constant is 0.
        TLine constant = l;
        constant.SetParamCount(std::max(constant.ParamCount(), 7));
        constant.SetParam(4, 0);
        constant.SetParam(5, b.BattleRunning() ? EnemyValue(b.Troop(), l.Param(5), l.Param(6)) : 0);
        return (*variable)(s, frame, constant);
    });

    auto party = previous(DataCode::kPartyMembers);
    table.Register(DataCode::kPartyMembers,
                   [&w, &b, party](TScripter& s, TFrame& frame, const TLine& l) {
                       // The actor and the membership are read before the wrapped handler changes
                       // the party. Comparing afterwards finds an actor who really joined; one who
                       // was already a member is not prepared a second time.
                       const int32_t actor = Operand(w.System, l.Param(1), l.Param(2));
                       const bool wasMember = w.PartyInfo.HasMember(actor);
                       const bool result = party ? (*party)(s, frame, l) : true;
                       if (b.BattleRunning()) {
                           if (!wasMember && w.PartyInfo.HasMember(actor)) {
                               b.PrepareJoiningActor(actor);
                           }
                           // Runs after any preparation, and also when the line removed a member
                           // or changed nothing.
                           b.RefreshParty();
                       }
                       return result;
                   });

    auto equipment = previous(DataCode::kEquipment);
    table.Register(DataCode::kEquipment,
                   [&b, equipment](TScripter& s, TFrame& frame, const TLine& l) {
                       // The equipment is changed first, so that RefreshParty works with the new
                       // state.
                       const bool result = equipment ? (*equipment)(s, frame, l) : true;
                       if (b.BattleRunning()) {
                           b.RefreshParty();
                       }
                       return result;
                   });

    auto gameOver = previous(MapCode::kGameOver);
    table.Register(MapCode::kGameOver, [&b, gameOver](TScripter& s, TFrame& frame, const TLine& l) {
        // The wrapped handler runs first and its result is returned unchanged; the fade is added
        // only for a running battle.
        const bool result = gameOver ? (*gameOver)(s, frame, l) : true;
        if (b.BattleRunning()) {
            b.FadeOutBattle(3);
        }
        return result;
    });

    // The two values are the actor's place on the battlefield while the battle runs.
    table.Register(DataCode::kActorBattleValues, [&w, &b](TScripter&, TFrame&, const TLine& l) {
        const int32_t id = l.Param(0);
        // Actors who are unknown or not in the party are passed over before Actor(id) is used.
        if (!b.BattleRunning() || !w.Players.Find(id) || !w.PartyInfo.HasMember(id)) {
            return true;
        }
        TQorgPlayerItem& actor = w.Players.Actor(id);
        actor.FHomePosition = {l.Param(1), l.Param(2)};
        // The current position is set along with the home position, so the actor stands at the new
        // place at once.
        actor.FPosition = actor.FHomePosition;
        return true;
    });
}
