#pragma once

#include "engine/GameScenes.h"
#include "game/BattleCommands.h"
#include "game/GR_Animation.h"
#include "game/LGD_BattleAction.h"
#include "game/LGD_Monster.h"
#include "game/LGD_Scripter.h"
#include "ui/BattleWindows.h"
#include "ui/GameWindows.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

class TAssetLookup;
class TQorDataBase;
class TQorgPartyInfo;
class TQorgPlayer;
class TQorgPlayerItem;
class TQorgScreen;
class TQorgSystem;
class TQorMessagePool;
class TQorMessageWindow;
struct TBattleSetup;

// The unit named by a broken invariant of the battle.
inline constexpr char kAssertBattle[] = "LS_Battle";

// Raised to leave the battle's update once the battle has ended; only the scene's Update catches
// it. Not an error: it stays outside std::exception.
struct EQorBattleEnd {};

// Battle results as the starting command reads them.
inline constexpr int kBattleVictory = 0;
inline constexpr int kBattleEscape = 1;
inline constexpr int kBattleDefeat = 2;
inline constexpr int kBattleAbort = 3;

// The battle a test run names on the command line.
struct TBattleTestSetup {
    int32_t Troop = 0, Formation = 0, Condition = 0, Terrain = 0;
};

// What the battle asks of the game around it.
class TBattleSceneHost {
public:
    virtual ~TBattleSceneHost() = default;
    // The commands of the battle's interpreter (those of the field with the battle's own).
    virtual const TQorgCommandTable& BattleCommands() = 0;
    // What actors and monsters report to the game (messages, refreshes).
    virtual const TQorgHooks& Hooks() = 0;
    // The field's answers for what a battle script shares with map scripts.
    virtual TScriptHost& FieldScripts() = 0;
    // The command line's battle in a battle test, none otherwise.
    virtual std::optional<TBattleTestSetup> BattleTest() = 0;
    // Back on the map: the events re-select their pages.
    virtual void RefreshMapEvents() = 0;
    // A defeat that moves the party: to the map, place and direction (0 keep, 1..4).
    virtual void TransferParty(int32_t mapId, int x, int y, int direction) = 0;
    // The defeat's common event on the field's interpreter.
    virtual void StartCommonEvent(int32_t id) = 0;
    // The field shows itself with the transition and counts as started.
    virtual void ShowField(uint8_t transition) = 0;
    // Test play with F9 down: the debug scene's own loop until it is left.
    virtual bool DebugKeyDown() = 0;
    virtual void RunDebugScene() = 0;
};

// Everything the battle works with; all borrowed.
struct TBattleContext {
    TVantorDraw& Draw;
    TMultiInput& Input;
    TQorgSystem& System;
    TQorDataBase& DataBase;
    TAssetLookup* Assets; // nullptr: no pictures (tests, benchmarks)
    TQorgPlayer& Players;
    TQorgPartyInfo& Party;
    TQorgScreen& Screen;
    TQorMessageWindow& MessageWindow;
    TQorMessagePool& MessagePool;
    TWindowContext& Windows;
    TBattleSetup& Setup;
    bool TestPlay = false;
};

// A record for the drawing order of battlers.
struct TOrder {
    int Index = 0;
    int Key = 0;
    int Actor = 0; // 1 actor, 0 monster
};

// Draw order: by screen y, and on equal y the higher index first.
void SortOrders(std::vector<TOrder>& orders);
// One frame's gauge gain of a battler with this agility when all present battlers' agility
// sums to total.
int32_t GaugeStep(int32_t total, int32_t agility);

// Scene 2: the side-view battle with active-time gauges.
class TQorBattleScene final : public TQorScene,
                              public TBattleActionHost,
                              public TBattleScriptHost,
                              public TBattleCommandHost,
                              public TSkillListSource,
                              public TItemListSource {
public:
    TQorBattleScene(const TBattleContext& context, std::unique_ptr<TBattleSceneHost> host);
    ~TQorBattleScene() override;

    void Reset() override;
    void Update() override;
    void Draw() override;
    void DumpState(nlohmann::json& out) const override;

    // Whole battle frames without player input; stops early after minFrames on a key.
    void Wait(int minFrames, int maxFrames) override;
    void RunBattleEvents(TQorgUnitItem* unit, int trigger);
    void CheckEnd();
    [[noreturn]] void EndBattle(int result);
    [[noreturn]] void AbortBattle() { EndBattle(kBattleAbort); }
    bool IsPartyEscapeAllowed() const;
    bool IsActorEscapeAllowed() const;

    TQorgMonster& Monsters() { return FMonsters; }
    TQorgBattleScripter& Scripter() { return FScripter; }
    bool Started() const { return FStarted; }
    int InputState() const { return FInputState; }
    int EndState() const { return FEndState; }
    int EscapeChance() const { return FEscapeChance; }
    int Formation() const { return FFormation; }
    int Layout() const { return FLayout; }
    const std::array<int, 5>& ReadyQueue() const { return FReadyQueue; }
    const std::deque<TQorgUnitItem*>& ActionQueue() const { return FActionQueue; }
    const TQorBattleStatusWindow& StatusWindow() const { return FStatus; }
    const TQorBattleListWindow& PartyCommandWindow() const { return FPartyCommand; }
    const TQorCommandWindow2& ActorCommandWindow() const { return FActorCommand; }
    const TQorBattleMessageWindow& MessageLines() const { return FMessage; }

    bool AnimationsRunning() const;
    // The active-time steps, public for tests of their order.
    void FillGauges();
    void ActorChosen(int index);
    void MonsterReady(int index);
    void ExecuteNext();

    // TBattleActionHost
    void ShowBattleLine(int line, std::string_view text) override;
    void ClearBattleLinesBelow() override;
    void CloseBattleMessage() override;
    void PlaySystemSound(TSoundKind kind) override;
    void PlaySound(const TQorSound& sound) override;
    void FlashScreen(int red, int green, int blue, int strength, int frames) override;
    void FlashUnit(TQorgUnitItem& unit, int strength, int frames) override;
    void PerformAttackMotion(TQorgPlayerItem& actor,
                             std::span<TQorgUnitItem* const> targets) override;
    void PerformSkillMotion(TQorgPlayerItem& actor, const TQorSkillItem& skill,
                            std::span<TQorgUnitItem* const> targets) override;
    void PlayBattleAnimation(int32_t animation, std::span<TQorgUnitItem* const> targets,
                             bool wholeSide) override;
    void PlayMonsterAttack(TQorgUnitItem& monster,
                           std::span<TQorgUnitItem* const> targets) override;
    void WaitActorAnimations() override;
    bool TryEscape() override;

    // TScriptHost, through the field's answers
    TMessageWindowState MessageWindow() const override;
    bool MessagePoolHasLines() const override;
    bool InnQuestionPending() const override { return false; }
    void SettleInnQuestion() override {}
    bool ForcedRoutesRunning() const override { return false; }
    TQorgCharacter* Character(int32_t number) override;
    bool EventActive(int32_t eventId) const override;
    void EventScriptEnded(int32_t eventId) override;
    void RefreshEventPages() override;
    const TQorEventScriptList& CommonEventScript(int32_t id) override;
    const TQorEventScriptList& EventPageScript(int32_t eventId, int32_t pageId) override;
    TButtons PressedButtons() const override;
    TButtons HeldButtons() const override;
    int HeldDirection() const override;
    void ClearInput() override;

    // TBattleScriptHost
    bool ShowPooledBattleLine() override;
    bool AnyMonsterAlive() const override;
    void DisableBattleEvents() override { FEventsEnabled = false; }
    const TQorMonGroupItem& Troop(int32_t troopId) const override;
    bool PartyTurnMatches(int32_t a, int32_t b) const override;
    int32_t PartyExhaustion() const override;
    std::optional<int32_t> EnemyHpPercent(int32_t member) const override;
    std::optional<int32_t> ActorHpPercent(int32_t actorId) const override;
    bool EnemyTurnMatches(int32_t member, int32_t a, int32_t b) const override;
    bool ActorTurnMatches(int32_t actorId, int32_t a, int32_t b) const override;
    int32_t ChosenCommand(int32_t actorId) const override;

    // TBattleCommandHost
    bool BattleRunning() const override { return FStarted && FEndState == 0; }
    TQorgMonster& Troop() override { return FMonsters; }
    void ForceFlee(int who, int32_t enemy, bool checkSurround) override;
    void EnemyDied(TQorgMonsterItem& monster) override;
    void ChangeBackdrop(const std::string& name) override;
    void ShowAnimationOnEnemies(int32_t animation, int32_t enemy, bool wait) override;
    void ShowAnimationOnActors(int32_t animation, int32_t actor, bool wait) override;
    void EndBattleNow() override;
    bool ActorCanAct(int32_t actorId) const override;
    bool IsCurrentTarget(int32_t enemy) const override;
    bool ActorUsesCommand(int32_t actorId, int32_t command) const override;
    void PrepareJoiningActor(int32_t actorId) override;
    void RefreshParty() override;
    void FadeOutBattle(double step) override { FadeOut(step); }

    // TSkillListSource, TItemListSource
    std::vector<TListEntry> SkillEntries(int actor) override;
    TActorStatusLine ActorStatus(int actor) override;
    std::vector<TListEntry> ItemEntries(int actor) override;

private:
    // An animation playing on one side (or the screen).
    struct TAnimator {
        explicit TAnimator(TAssetLookup* assets, TQorAnimationGraphic::TSoundSink sounds)
            : Graphic(assets, std::move(sounds)) {}
        TQorAnimationGraphic Graphic;
        TAnimationPlayback Play;
        std::vector<TQorgUnitItem*> Targets;
        bool WholeSide = false;
        bool OnActors = false;
        bool ScreenOnly = false;
    };

    // The choosing steps inside an actor's command window.
    enum class TChoice { Commands, Skill, Item, Enemy, Ally };

    void StartBattle();
    void SetupBattleTest(const TBattleTestSetup& test);
    void LoadBackdrop();
    void PlaceWindows();
    void OpenCommands();
    void OpenPartyCommand();
    void SlideIn();
    void SlideOut();
    void FrameTick();
    void RunFrame();
    void UpdateWindows();
    void UpdateUnits();
    void UpdateAnimator(TAnimator& animator);
    void HandlePartyCommand();
    void HandleGauges();
    void OpenActorCommands(int index);
    void HandleActorCommand();
    void ConfirmAction(uint8_t targetKind, int32_t targetIndex);
    void CancelChoice();
    bool StartAction(TQorgUnitItem& unit);
    void TickStates(TQorgUnitItem& unit);
    void ChooseAuto(TQorgUnitItem& unit);
    void EscapeNow();
    void FinishEscape();
    [[noreturn]] void Victory();
    [[noreturn]] void Defeat();
    void ShowPool();
    void RefreshStatus();
    void RefreshMonsterWindow();
    void RemoveReady(int index);
    bool IsReady(int index) const;
    void StartAnimation(TAnimator& animator, int32_t animation,
                        std::span<TQorgUnitItem* const> targets, bool wholeSide, bool onActors);
    void WaitAnimations();
    void DrawBattler(TQorgUnitItem& unit, bool actor);
    void DrawAnimator(TAnimator& animator);
    void DrawPopup(const TQorgUnitItem& unit, int x, int y);
    TQorgPlayerItem* Member(int index) const;
    int PartyIndexOf(const TQorgUnitItem& unit) const;
    int32_t AgilitySum() const;

    TBattleContext FContext;
    std::unique_ptr<TBattleSceneHost> FHost;
    TQorgMonster FMonsters;
    TBattleActions FActions;
    TQorgBattleScripter FScripter;

    TQorBattleStatusWindow FStatus;
    TQorBattleListWindow FPartyCommand;
    TQorCommandWindow2 FActorCommand;
    TQorSkillWindow FSkillWindow;
    TQorItemWindow FItemWindow;
    TQorBattleStatusWindow FAllyWindow;
    TQorBattleMonsterWindow FMonsterWindow;
    TQorBattleMessageWindow FMessage;
    TAnimator FActorAnimation;   // shown on actors
    TAnimator FMonsterAnimation; // shown on monsters or the screen

    TVantorSheet FBackdrop;
    TVantorSheet FFrontFrame, FBackFrame;
    std::string FBackdropName;
    bool FFramesBackdrop = false;
    int FFrontX = 0, FFrontY = 0, FBackX = 0, FBackY = 0;
    TVantorSheet FBattlerSheet; // the last battle charset drawn
    std::string FBattlerSheetName;
    std::vector<TOrder> FOrders;

    // Set by whoever starts the battle (copied from the battle setup at the start).
    int32_t FTroopId = 0;
    int32_t FTerrainId = 0;
    int FBackdropGrid = 0;
    int FFormation = 0;
    bool FEscapeAllowed = true;
    bool FDefeatContinues = false;
    bool FFirstStrike = false;
    bool FEventBattle = false;
    uint8_t* FResultSlot = nullptr;
    bool FKeepField = false;
    bool FBattleTest = false;

    std::array<int, 5> FReadyQueue{-1, -1, -1, -1, -1};
    std::deque<TQorgUnitItem*> FActionQueue;
    int FCurrentIndex = -1;
    TChoice FChoice = TChoice::Commands;
    int FInputState = 1;
    int FEndState = 0;
    int FPartyDefeatTimer = 0;
    int FMonstersDefeatTimer = 0;
    int FEscapeChance = 0;
    bool FAllAuto = false;
    bool FStarted = false;
    bool FEventsEnabled = false;
    bool FMonstersMayAct = true;
    bool FHoldInput = false;
    bool FTargetChoosing = false;
    int FMessageLine = 0;
    int FLayout = 0;
    bool FSmall = false;
    int FFlashCounter = 0;
    int FFlashedMember = -1;
    TQorgUnitItem* FActing = nullptr;     // the unit whose action runs
    std::vector<int32_t> FChosenCommands; // by party index: the battle command id chosen
};
