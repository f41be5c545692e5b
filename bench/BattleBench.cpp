// The battle rules without a screen: four actors choosing and using skills on a troop of eight
// monsters (choose, execute, apply), each iteration one whole action. The quiet host of the
// rules stands in for the scene. Fallen monsters are raised again so the battle never ends.
#include "base/Helpers.h"
#include "game/ActorWorld.h"
#include "game/LGD_BattleAction.h"
#include "game/LGD_Monster.h"

#include <benchmark/benchmark.h>

namespace {

struct TBenchBattle : TBattleWorld {
    TBenchBattle() : TBattleWorld(4, 8) {
        db.Attribs().ItemById(1).AttribType = 0;
        db.Attribs().ItemById(2).AttribType = 1;
        for (int id = 1; id <= 8; ++id) {
            AddMember(id);
            Monster(id).StateRanks = {2, 1, 0};
            Monster(id).StateRankCount = 3;
        }
        TQorSkillItem& bolt = Skill(1); // one monster, magical, with a state
        bolt.Scope = 0;
        bolt.AffectHp = true;
        bolt.BasePower = 60;
        bolt.SpiritInfluence = 6;
        bolt.HitRate = 90;
        bolt.FailureKind = 3;
        SetFlag(bolt.AttribSet, bolt.AttribSetCount, 2);
        SetFlag(bolt.StateSet, bolt.StateSetCount, 3);
        TQorSkillItem& quake = Skill(2); // every monster, physical
        quake.Scope = 1;
        quake.AffectHp = true;
        quake.BasePower = 40;
        quake.AttackInfluence = 10;
        quake.SpCost = 5;
        SetFlag(quake.AttribSet, quake.AttribSetCount, 1);
        quake.AttribDefense = true;
        TQorSkillItem& heal = Skill(3); // one ally
        heal.Scope = 3;
        heal.AffectHp = true;
        heal.BasePower = 200;
        State(3).DamageReleaseChance = 50;
        for (int id = 1; id <= 4; ++id) {
            FlatStats(id, 900, 999, 60, 50, 80, 50);
        }
        Begin(4);
        for (int i = 0; i < 4; ++i) {
            for (int32_t skill = 1; skill <= 3; ++skill) {
                Ally(i).LearnSkill(skill);
            }
        }
    }

    void RaiseTheFallen() {
        for (int i = 0; i < monsters->Count(); ++i) {
            TQorgMonsterItem& monster = Foe(i);
            if (!monster.IsAlive()) {
                monster.RemoveState(kStateDeath);
                monster.FHp = monster.GetMaxHp();
            }
        }
        for (int i = 0; i < 4; ++i) {
            Ally(i).FSp = Ally(i).GetMaxSp();
        }
    }
};

void BM_SkillActions(benchmark::State& state) {
    TBenchBattle w;
    SetRandomSeed(12345);
    int turn = 0;
    int skills = 0;
    for (auto _ : state) {
        TQorgPlayerItem& actor = w.Ally(turn++ % 4);
        actor.ChooseAutoAction();
        if (actor.FAction.Kind != kActionSkill) {
            // The rare turn when the attack scores best still uses a skill: the benchmark
            // measures skill actions.
            actor.FAction = {.Kind = kActionSkill, .Id = 2, .TargetKind = kTargetAllEnemies};
        } else {
            ++skills;
        }
        TBattleActionResult result = w.actions->Execute(actor);
        benchmark::DoNotOptimize(result);
        w.RaiseTheFallen();
    }
    state.counters["chosen skills"] = skills;
}
BENCHMARK(BM_SkillActions)->Iterations(10000)->Unit(benchmark::kMicrosecond);

} // namespace
