/*
 * Runs a gauge battle from the opening picture to the return to the field. Update sets the battle
 * up on its first call, then ticks one frame and acts on FInputState: 0 party command, 1 filling
 * gauges, 2 a member's commands, 4 escape. Full gauges put members into FReadyQueue, chosen
 * actions put units into FActionQueue, and ExecuteNext carries out its head. Whatever has to wait
 * runs nested frames through RunFrame, so events and end checks also happen in the middle of an
 * action. EndBattle leaves by throwing EQorBattleEnd, which Update catches.
 */
#include "scenes/LS_Battle.h"

#include "base/Helpers.h"
#include "data/DataBaseObj.h"
#include "data/LD_Animation.h"
#include "data/LD_Battle.h"
#include "data/LD_BattleMyCharacter.h"
#include "data/LD_Ground.h"
#include "data/LD_Item.h"
#include "data/LD_MonGroup.h"
#include "data/LD_Monster.h"
#include "data/LD_Skill.h"
#include "data/LD_Status.h"
#include "data/LD_Vocabulary.h"
#include "engine/AssetLookup.h"
#include "engine/MultiInput.h"
#include "game/LGD_Party.h"
#include "game/LGD_PartyInfo.h"
#include "game/LGD_Player.h"
#include "game/LGD_Screen.h"
#include "game/LGD_System.h"
#include "gfx/VantorDraw.h"
#include "ui/GR_System.h"
#include "ui/MessageWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

// Actor poses the scene itself sets.
constexpr int32_t kPoseIdle = 0;
constexpr int32_t kPoseStrike = 2;
constexpr int32_t kPoseSkill = 4;
constexpr int32_t kPoseDead = 5;
// This pose sticks: UpdateUnits does not replace it with the dead pose, and StartAction does not
// put the actor back to idle.
constexpr int32_t kPoseRunAway = 16;

// The white flash of a ready member in the status window.
constexpr int kReadyFlashPeriod = 30;
// An actor steps this far forward to act, over this many frames.
constexpr int kStepDistance = 20;
// The offset is a whole-number division, 20 * i / 8, so the eight frames stand at 2, 5, 7, 10, 12,
// 15, 17 and 20 pixels. PerformSkillMotion also holds its pose for this many frames.
constexpr int kStepFrames = 8;
// Frames after which an end check's timer runs out.
constexpr int kEndTimerFrames = 60;

// The pattern "%d\x01%s\." and friends of the victory lines.
std::string NarrowSpaced(const std::string& left, const std::string& right) {
    return left + "\x01" + right;
}

} // namespace

// Sets the drawing order: the smaller key comes first and is painted over by later ones. On equal
// keys the higher index goes first, so index 0 ends up on top of index 2. A monster and an actor
// with the same key and index keep the order in which they were added, which the stable sort
// guarantees.
void SortOrders(std::vector<TOrder>& orders) {
    std::stable_sort(orders.begin(), orders.end(), [](const TOrder& a, const TOrder& b) {
        return a.Key != b.Key ? a.Key < b.Key : a.Index > b.Index;
    });
}

// Gives the share of a full gauge that one tick adds. With a total of 200 and an agility of 49 the
// divisor is 20000 / 50 = 400, so a tick adds a four-hundredth of kGaugeFull, rounded down. A unit
// holding more of the total agility gets a smaller divisor and fills faster. A divisor of 0, as
// with a total of 0, fills the gauge at once instead of dividing by zero.
int32_t GaugeStep(int32_t total, int32_t agility) {
    const int64_t divisor = int64_t{total} * 100 / (int64_t{agility} + 1);
    return divisor <= 0 ? kGaugeFull : static_cast<int32_t>(kGaugeFull / divisor);
}

// FHost is used to initialise FMonsters, and FMonsters to initialise FActions. Members are built
// in the order of their declaration in the class, not of this list, so that order must stay host,
// monsters, actions. Several members receive the scene itself while it is still being built and
// must not call into it from their constructors.
TQorBattleScene::TQorBattleScene(const TBattleContext& context,
                                 std::unique_ptr<TBattleSceneHost> host)
    : TQorScene(context.Draw, context.Input), FContext(context), FHost(std::move(host)),
      FMonsters(context.DataBase, context.System, context.Party, FHost->Hooks(), context.Assets),
      FActions(context.DataBase, context.System, context.Party, FMonsters, *this),
      FScripter(FHost->BattleCommands(), context.System, this), FStatus(context.Windows),
      FPartyCommand(context.Windows), FActorCommand(context.Windows),
      FSkillWindow(context.Windows, *this), FItemWindow(context.Windows, *this),
      FAllyWindow(context.Windows), FMonsterWindow(context.Windows), FMessage(context.Windows),
      FActorAnimation(context.Assets, [this](const TQorSound& s) { PlaySound(s); }),
      FMonsterAnimation(context.Assets, [this](const TQorSound& s) { PlaySound(s); }) {}

TQorBattleScene::~TQorBattleScene() = default;

// ---- set-up

void TQorBattleScene::Reset() {
    TQorScene::Reset();
    // The next Update sees this and starts a new battle, so EndBattle leaves the scene ready for
    // reuse by calling Reset.
    FStarted = false;
    for (TQorWindow* w : std::initializer_list<TQorWindow*>{
             &FStatus, &FPartyCommand, &FActorCommand, &FSkillWindow, &FItemWindow, &FAllyWindow,
             &FMonsterWindow, &FMessage}) {
        w->Release();
    }
    FReadyQueue.fill(-1);
    // The queue holds plain pointers to units, and so do the target lists of the animators.
    // Emptying it here and stopping both animations below, before the monsters are reset, keeps
    // later frames from following pointers to the old troop.
    FActionQueue.clear();
    FEndState = 0;
    FPartyDefeatTimer = FMonstersDefeatTimer = 0;
    FInputState = 1;
    FCurrentIndex = -1;
    FChoice = TChoice::Commands;
    FEventsEnabled = false;
    FMonstersMayAct = true;
    FHoldInput = false;
    FTargetChoosing = false;
    FActing = nullptr;
    FMessageLine = 0;
    FActorAnimation.Play.Stop();
    FMonsterAnimation.Play.Stop();
    FScripter.Clear();
    FMonsters.Reset();
}

// Fills the same FContext.Setup that StartBattle reads afterwards, so a test battle then runs the
// ordinary path. It also rebuilds the party from the test players: members, levels, equipment,
// health and items are overwritten.
void TQorBattleScene::SetupBattleTest(const TBattleTestSetup& test) {
    TQorDataBase& db = FContext.DataBase;
    TQorgPartyInfo& party = FContext.Party;
    TBattleSetup& s = FContext.Setup;
    s = TBattleSetup{};
    s.TroopId = test.Troop;
    // The names cross over here: the test's Formation is the backdrop grid, while its Condition
    // becomes the formation of the battle.
    s.BackdropGrid = test.Formation;
    s.Formation = test.Condition;
    s.EscapeAllowed = true;
    const TQorGroundItem* ground = db.Grounds().Find(test.Terrain);
    // The terrain's own backdrop is taken only with grid 0, placement mode 1 and a terrain that
    // exists; otherwise the system's test backdrop is used and the terrain id stays at its
    // default.
    if (test.Formation == 0 && db.Battle().PlacementMode == 1 && test.Terrain >= 1 && ground) {
        s.Backdrop = ground->BackdropName;
        s.TerrainId = test.Terrain;
    } else {
        s.Backdrop = db.System().TestBackdrop;
    }
    while (party.MemberCount() > 0) {
        party.RemoveMember(party.MemberId(0));
    }
    const TQorTestPlayer& members = db.System().TestPlayers;
    for (int i = 0; i < members.Count(); ++i) {
        const TQorTestPlayerItem& entry = *members.ItemAt(i);
        if (!FContext.Players.Find(entry.ActorId)) {
            continue;
        }
        party.AddMember(entry.ActorId);
        TQorgPlayerItem& actor = FContext.Players.Actor(entry.ActorId);
        // The wanted level is reached by dropping to the bottom and climbing again, which counts
        // on LoseLevels stopping at level 1: an entry of level 12 then gains 11.
        actor.LoseLevels(100);
        actor.GainLevels(entry.Level - 1, false);
        // The slots are all emptied before the first item goes on, so CanEquip judges the test
        // equipment without leftovers from the actor's earlier gear.
        for (int slot = 0; slot < kEquipmentSlotCount; ++slot) {
            actor.SetEquipmentRaw(slot, 0);
        }
        for (int slot = 0; slot < kEquipmentSlotCount; ++slot) {
            const int32_t item = entry.EquipmentAt(slot);
            if (item > 0 && actor.CanEquip(slot, item)) {
                actor.ChangeEquipment(slot, item);
            }
        }
        // Comes after levels and equipment, so that the recovery works with the maxima they lead
        // to.
        actor.FullRecover();
    }
    // Runs once the party stands, because CanUseItemNow is asked of the party. Ids are taken to
    // run from 1 to the number of items.
    for (int32_t item = 1; item <= db.Items().Count(); ++item) {
        if (party.CanUseItemNow(item)) {
            party.AddItem(item, kItemCountLimit);
        }
    }
    FContext.System.PlayMusic(FContext.System.BattleMusic());
    FContext.System.PlaySound(TSoundKind::BattleStart);
}

// The order matters: the old battle is cleared, a test may rewrite the setup, and then the setup
// is copied into the scene. Monsters are placed before actors, the windows exist before the screen
// is shown, and the commands open last, after the opening lines have been waited out.
void TQorBattleScene::StartBattle() {
    Reset();
    FStarted = true;
    FBattleTest = false;
    if (const std::optional<TBattleTestSetup> test = FHost->BattleTest()) {
        FBattleTest = true;
        SetupBattleTest(*test);
    }
    const TBattleSetup& s = FContext.Setup;
    FTroopId = s.TroopId;
    FTerrainId = s.TerrainId;
    FBackdropGrid = s.BackdropGrid;
    FBackdropName = s.Backdrop;
    FFormation = std::clamp<int>(s.Formation, 0, 4);
    FEscapeAllowed = s.EscapeAllowed;
    FDefeatContinues = s.DefeatContinues;
    FFirstStrike = s.FirstStrike;
    FEventBattle = s.EventBattle;
    FResultSlot = s.ResultSlot;
    // Tells EndBattle not to bring the field back itself. This holds for an event battle that was
    // not started from a shown screen.
    FKeepField = !s.FromShownScreen && s.EventBattle;
    const TQorBattle& settings = FContext.DataBase.Battle();
    FLayout = std::clamp<int>(settings.WindowLayout, 0, 2);
    FSmall = settings.SmallWindows != 0;

    LoadBackdrop();
    // A party that is attacked from behind or surrounded loses its first strike before the field
    // is handed to the placement code.
    if (FFormation == kFormationBackAttack || FFormation == kFormationSurrounded) {
        FFirstStrike = false;
    }
    TBattleField field{FFormation, FTerrainId, FBackdropGrid, FFirstStrike};
    FMonsters.Setup(FTroopId, field);
    // Read back because the monster set-up may settle on another formation. The escape rules and
    // opening lines below must go by that one, and PlaceActors gets it through the same field.
    FFormation = field.Formation;
    PlaceActors(FContext.Party, field);
    FContext.Party.ResetTurns();
    FChosenCommands.assign(kPartyLimit, 0);
    for (int i = 0; i < FContext.Party.MemberCount(); ++i) {
        if (TQorgPlayerItem* m = Member(i)) {
            m->FTurnCount = 0;
            m->FPose = m->IsAlive() ? kPoseIdle : kPoseDead;
            m->FActing = false;
            m->FAction.Reset();
        }
    }
    for (int i = 0; i < FMonsters.Count(); ++i) {
        FMonsters.Member(i)->FTurnCount = 0;
    }
    FContext.Screen.EndFlash();

    int64_t monsterAgility = 0;
    for (int i = 0; i < FMonsters.Count(); ++i) {
        monsterAgility += FMonsters.Member(i)->GetAgility();
    }
    const double monsterAverage =
        FMonsters.Count() > 0 ? static_cast<double>(monsterAgility) / FMonsters.Count() : 0;
    const double partyAverage = FContext.Party.AverageAgility();
    // Equal averages give 150 - 100 = 50 percent. Monsters averaging 60 against a party averaging
    // 80 give 150 - 75 = 75. From one and a half times the party's agility on the chance is 0, and
    // a party average of 0 also gives 0 instead of a division by zero.
    const int chance =
        partyAverage > 0 ? 150 - static_cast<int>(std::lround(100 * monsterAverage / partyAverage))
                         : 0;
    FEscapeChance = std::clamp(chance, 0, 100);

    PlaceWindows();
    ShowScreen(FContext.System.BattleStartShowTransition());
    const TQorVocabulary& words = FContext.DataBase.Vocabulary();
    if (!words.BattleStartText.empty()) {
        ShowBattleLine(0, words.BattleStartText);
        Wait(10, 80);
        CloseBattleMessage();
    }
    // An advantage is announced in words; another formation above 0 gets just the pause of 30 to
    // 70 frames.
    if (FFormation == kFormationInitiative || FFormation == kFormationSurround ||
        (FFirstStrike && FFormation == kFormationNormal)) {
        ShowBattleLine(0, words.FirstStrikeText);
        Wait(30, 70);
        CloseBattleMessage();
    } else if (FFormation > 0) {
        Wait(30, 70);
    }
    OpenCommands();
}

// The three pictures are freed before anything else, so each early return leaves an empty backdrop
// and not the previous one. A terrain with scrolling frames wins over FBackdropName.
void TQorBattleScene::LoadBackdrop() {
    FFramesBackdrop = false;
    FBackdrop.FreePixels();
    FFrontFrame.FreePixels();
    FBackFrame.FreePixels();
    if (!FContext.Assets) {
        return;
    }
    const TQorGroundItem* ground =
        FTerrainId > 0 ? FContext.DataBase.Grounds().Find(FTerrainId) : nullptr;
    if (ground && ground->BackgroundType == 1) {
        FFramesBackdrop = true;
        FFrontX = FFrontY = FBackX = FBackY = 0;
        FFrontFrame.SetAutoSize(true);
        FFrontFrame.LoadFromFile(
            FContext.Assets->FindAssetFile(ground->FrontFrameName, "Frame", ImageExtensions()),
            true);
        if (ground->BackFrameEnabled) {
            FBackFrame.SetAutoSize(true);
            // Despite its name this frame is painted second, on top of the front frame, so it
            // needs transparency for the other one to show through.
            FBackFrame.SetTransparent(true);
            FBackFrame.LoadFromFile(
                FContext.Assets->FindAssetFile(ground->BackFrameName, "Frame", ImageExtensions()),
                true);
        }
        return;
    }
    if (FBackdropName.empty()) {
        return;
    }
    FBackdrop.SetAutoSize(true);
    FBackdrop.SetTransparent(true);
    FBackdrop.LoadFromFile(
        FContext.Assets->FindAssetFile(FBackdropName, "Backdrop", ImageExtensions()), true);
}

// The windows reach the lower right corner in layouts 0 and 1: 112 + 208 and 76 + 244 are both
// 320, and 160 + 80 and 172 + 68 are both 240. The 112 pixels left free in layout 0 are the width
// RefreshMonsterWindow uses there.
void TQorBattleScene::PlaceWindows() {
    const int top = FSmall ? 172 : 160;
    const int height = FSmall ? 68 : 80;
    if (FLayout == 0) {
        FStatus.Open(112, top, 208, height);
    } else {
        FStatus.Open(FLayout == 1 ? 76 : 0, top, 244, height);
    }
    RefreshStatus();
}

// Events for the opening of the commands run to their end first, since RunBattleEvents runs frames
// until the interpreter is idle. Their message window is then put away before the party command
// takes the input.
void TQorBattleScene::OpenCommands() {
    FEventsEnabled = true;
    RunBattleEvents(nullptr, 3);
    FContext.MessageWindow.Release();
    FActorCommand.SetActive(false);
    RefreshStatus();
    if (FLayout == 0) {
        RefreshMonsterWindow();
    }
    OpenPartyCommand();
}

// HandlePartyCommand goes by line numbers, so the order must stay fight 0, auto 1, escape 2. State
// 0 also halts the gauges, because Update does not call HandleGauges in it.
void TQorBattleScene::OpenPartyCommand() {
    const TQorVocabulary& words = FContext.DataBase.Vocabulary();
    std::vector<TBattleListEntry> lines{{words.FightCommand, true},
                                        {words.AutoCommand, true},
                                        {words.EscapeCommand, IsPartyEscapeAllowed()}};
    if (FSmall) {
        FPartyCommand.Open(0, 172, 68, 76, std::move(lines), 2, 15);
    } else {
        FPartyCommand.Open(0, 160, 80, 76, std::move(lines), 8, 16);
    }
    FPartyCommand.SetCursor(0);
    FPartyCommand.SetActive(true);
    FPartyCommand.SetMovable(true);
    FInputState = 0;
}

// Moves the windows in nine steps of 8 pixels. Status goes from 64 to 0, the party command from
// -12 to -76 and the actor command from 308 to 244, which is where OpenActorCommands puts it in
// layout 1. These frames do not poll the input, and what is still noted is cleared at the end so
// that it cannot trigger a command.
void TQorBattleScene::SlideIn() {
    if (FLayout == 0) {
        return;
    }
    FDraw.ResetTiming();
    for (int i = 1; i <= 9; ++i) {
        FPartyCommand.SetPosition(-8 * i - 4, FPartyCommand.Y());
        FStatus.SetPosition(72 - 8 * i, FStatus.Y());
        FActorCommand.SetPosition(316 - 8 * i, FActorCommand.Y());
        FrameTick();
        FrameStep();
    }
    FInput.ClearInput();
}

// The way back, counting down so that the last step, i = 0, leaves the windows exactly at 0, 76
// and 320.
void TQorBattleScene::SlideOut() {
    if (FLayout == 0) {
        return;
    }
    FDraw.ResetTiming();
    for (int i = 8; i >= 0; --i) {
        FPartyCommand.SetPosition(-8 * i, FPartyCommand.Y());
        FStatus.SetPosition(76 - 8 * i, FStatus.Y());
        FActorCommand.SetPosition(320 - 8 * i, FActorCommand.Y());
        FrameTick();
        FrameStep();
    }
    FInput.ClearInput();
}

// ---- the frame

void TQorBattleScene::Update() {
    // EndBattle can be reached from deep inside nested frames, for instance from an event during
    // an action. The exception unwinds all of them to this point, so no caller on the way has to
    // check whether the battle is still on.
    try {
        if (!FStarted) {
            StartBattle();
        }
        FrameTick();
        switch (FInputState) {
        case 0:
            HandlePartyCommand();
            break;
        case 1:
            // The cancel was noted by UpdateWindows during the FrameTick just above. Layout 0 has
            // no way back to the party command.
            if (FLayout != 0 && FStatus.TakeCancel()) {
                PlaySystemSound(TSoundKind::Cancel);
                FActorCommand.Release();
                SlideOut();
                OpenPartyCommand();
                break;
            }
            HandleGauges();
            ExecuteNext();
            break;
        case 2:
            // Actions that are already queued go on being carried out while the player is choosing
            // here.
            HandleActorCommand();
            ExecuteNext();
            break;
        case 4:
            FinishEscape();
            break;
        default:
            break;
        }
    } catch (const EQorBattleEnd&) {
        // The battle has ended; the next scene takes over.
    }
}

// One whole frame for code that waits in the middle of something. It may not return: the tick can
// reach Defeat, Victory or an expired timer, and these leave by exception. Callers should hold
// nothing that needs tidying up by hand.
void TQorBattleScene::RunFrame() {
    FInput.Poll();
    FrameTick();
    FrameStep();
}

void TQorBattleScene::FrameTick() {
    FContext.Screen.Update();
    UpdateAnimator(FActorAnimation);
    UpdateAnimator(FMonsterAnimation);
    UpdateUnits();
    // Defeat and Victory set FEndState before they wait, so the nested ticks skip this block and
    // do not start the ending a second time.
    if (FEndState == 0) {
        // While the party's defeat counts down its 60 frames, the tick stops after the status
        // window: events, map timers and command windows stand still. Defeat itself does not
        // return.
        if (FPartyDefeatTimer > 0) {
            if (--FPartyDefeatTimer == 0) {
                Defeat();
            }
            FStatus.Update();
            return;
        }
        if (FMonstersDefeatTimer > 0 && --FMonstersDefeatTimer == 0) {
            Victory();
        }
        CheckEnd();
        // Commands are frozen while an event runs or its message is up, and also while Wait is
        // being held with the shift key.
        if (!FScripter.IsRunning() && !FContext.MessageWindow.Exists() && !FHoldInput) {
            UpdateWindows();
        }
    } else if (FEndState == 2) {
        FStatus.Update();
    }
    if (!FScripter.IsRunning()) {
        FMessage.Update();
    }
    // A battle event's message is what its interpreter waits for: it types out and closes while
    // the interpreter runs.
    if (FContext.MessageWindow.Exists()) {
        FContext.MessageWindow.Update();
    }
    // The interpreter pauses during animations, so an event's next command does not overtake one
    // that is still playing.
    if (FEventsEnabled && !AnimationsRunning()) {
        FScripter.RunBattle();
    }
    // The offsets count eighths of a pixel, as Draw divides them by 8: a speed of 4 moves the
    // picture one pixel every two frames.
    if (FFramesBackdrop) {
        if (const TQorGroundItem* g = FContext.DataBase.Grounds().Find(FTerrainId)) {
            FFrontX += g->FrontScrollX ? g->FrontSpeedX : 0;
            FFrontY += g->FrontScrollY ? g->FrontSpeedY : 0;
            FBackX += g->BackScrollX ? g->BackSpeedX : 0;
            FBackY += g->BackScrollY ? g->BackSpeedY : 0;
        }
    }
    TQorgPartyInfo& party = FContext.Party;
    // One TickTimers call serves both timers, so it is made once if either of them runs in battle.
    // Only a timer that is itself meant for battle ends the fight on reaching 0; one left to the
    // field does not.
    if ((party.Timer(1).Running && party.Timer(1).InBattle) ||
        (party.Timer(2).Running && party.Timer(2).InBattle)) {
        party.TickTimers();
        for (int which : {1, 2}) {
            const TQorgTimer& t = party.Timer(which);
            if (t.Running && t.InBattle && t.Frames <= 0) {
                EndBattle(kBattleAbort);
            }
        }
    }
    if (FContext.TestPlay && FHost->DebugKeyDown()) {
        FHost->RunDebugScene();
        FDraw.ResetTiming();
    }
}

void TQorBattleScene::UpdateWindows() {
    FMonsterWindow.Update();
    FActorCommand.Update();
    FStatus.Update();
    FPartyCommand.Update();
    FSkillWindow.Update();
    FItemWindow.Update();
    FAllyWindow.Update();
    RefreshStatus();
    // The ready member's white flash in the layouts that select members.
    if (FLayout > 0 && FInputState == 1) {
        const int selected = FStatus.Cursor();
        TQorgPlayerItem* m = Member(selected);
        // A member with a full gauge flashes for 16 frames, again after every 30, and at once when
        // the cursor moves to another such member.
        if (m && m->FGauge >= kGaugeFull &&
            (++FFlashCounter >= kReadyFlashPeriod || FFlashedMember != selected)) {
            FFlashCounter = 0;
            FFlashedMember = selected;
            FlashUnit(*m, 24, 16);
        }
    }
    // Noted here and collected by Update with TakeCancel right after the tick, which leads back to
    // the party command.
    if (FLayout > 0 && FInputState == 1 && FInput.IsHeld(TButton::Cancel)) {
        FStatus.NoteCancel();
    }
}

void TQorBattleScene::UpdateUnits() {
    const auto tick = [](TQorgUnitItem& u) {
        // The popup timer runs down by 4 a frame, the others by 1, so 96 units of popup last 24
        // frames.
        if (u.FPopupTimer > 0) {
            u.FPopupTimer = std::max(0, u.FPopupTimer - 4);
        }
        if (u.FFlashTimer > 0) {
            --u.FFlashTimer;
        }
        if (u.FShakeTimer > 0) {
            --u.FShakeTimer;
        }
        ++u.FAnimationFrame;
    };
    for (int i = 0; i < FContext.Party.MemberCount(); ++i) {
        if (TQorgPlayerItem* m = Member(i)) {
            tick(*m);
            // The pose follows the hit points anew in each frame, so neither damage nor revival
            // has to set it. Raising an actor from 0 brings back the idle pose; the run-away pose
            // is left alone.
            if (m->FHp == 0 && m->FPose != kPoseRunAway) {
                m->FPose = kPoseDead;
            } else if (m->FPose == kPoseDead && m->FHp > 0) {
                m->FPose = kPoseIdle;
            }
        }
    }
    for (int i = 0; i < FMonsters.Count(); ++i) {
        TQorgMonsterItem& m = *FMonsters.Member(i);
        tick(m);
        // Fade and leave timers keep a monster in the picture after it has died or fled, as Draw
        // and DrawBattler look at them.
        for (int32_t* t : {&m.FBlinkTimer, &m.FFadeTimer, &m.FLeaveTimer}) {
            if (*t > 0) {
                --*t;
            }
        }
    }
}

bool TQorBattleScene::AnimationsRunning() const {
    return FActorAnimation.Play.Active() || FMonsterAnimation.Play.Active();
}

void TQorBattleScene::UpdateAnimator(TAnimator& a) {
    if (!a.Play.Active()) {
        return;
    }
    ++a.Play.Count;
    // Asked a second time because the step just made may have been the last; a finished animation
    // must not look up a frame past its end.
    if (!a.Play.Active()) {
        return;
    }
    const int frame = a.Play.Frame();
    const TAnimationFlash screen = a.Graphic.ScreenFlash(frame);
    if (screen.Strength > 0) {
        // The flash lasts a single frame and is set again for as long as the animation asks for
        // it, so it ends with the animation by itself.
        FContext.Screen.SetFlash(screen.Red, screen.Green, screen.Blue, screen.Strength, 1, 0);
    }
    const TAnimationFlash target = a.Graphic.TargetFlash(frame);
    const int shake = a.Graphic.ShakeCode(frame);
    for (TQorgUnitItem* u : a.Targets) {
        if (target.Strength > 0) {
            u->FFlashTimer = 1;
            u->FFlashColor = target.Strength;
        }
        if (shake == kShakeTarget) {
            u->FShakeTimer = 30;
            u->FShakePower = 3;
        }
    }
    if (shake == kShakeScreen) {
        FContext.Screen.SetShake(3, 4, 30, 0);
    }
    // Sounds are asked for on every second tick, so that an animation frame shown for two ticks
    // does not start its sound twice.
    if (a.Play.Count % 2 == 1) {
        a.Graphic.PlaySounds(frame);
    }
}

// Runs at most maxFrames and lets Decision or Cancel cut the wait short once minFrames have
// passed: Wait(10, 80) can end after the 10th frame, while Wait(30, 30) cannot be shortened.
// Holding shift stretches it without limit, with the command windows frozen. The input is cleared
// at the end so that the key which skipped the text does not also choose a command.
void TQorBattleScene::Wait(int minFrames, int maxFrames) {
    FDraw.ResetTiming();
    for (int i = 0; i < maxFrames; ++i) {
        RunFrame();
        if (i + 1 >= minFrames &&
            (FInput.IsHeld(TButton::Decision) || FInput.IsHeld(TButton::Cancel))) {
            break;
        }
    }
    while (FInput.IsHeld(TButton::ShiftKey)) {
        FHoldInput = true;
        RunFrame();
    }
    FHoldInput = false;
    FInput.ClearInput();
}

// ---- party command and gauges

void TQorBattleScene::HandlePartyCommand() {
    TQorgPartyInfo& party = FContext.Party;
    // In layout 0 the party command is not waited for: it counts as "fight" at once and without a
    // sound, so the battle goes straight on to the gauges.
    if (FLayout == 0 || FInput.IsPressed(TButton::Decision)) {
        const int cursor = FLayout == 0 ? 0 : FPartyCommand.Cursor();
        if (cursor == 2) {
            if (IsPartyEscapeAllowed()) {
                PlaySystemSound(TSoundKind::Decision);
                EscapeNow();
            } else {
                PlaySystemSound(TSoundKind::Buzzer);
            }
            return;
        }
        if (FLayout != 0) {
            PlaySystemSound(TSoundKind::Decision);
        }
        FAllAuto = cursor == 1;
        for (int i = 0; i < party.MemberCount(); ++i) {
            if (TQorgPlayerItem* m = Member(i)) {
                m->FAction.Kind = kActionNone;
                (void)m;
            }
        }
        FCurrentIndex = -1;
        FPartyCommand.SetActive(false);
        // The party command is released after the slide, as it has to stay visible while it moves
        // out. State 1 comes last and sets the gauges going.
        SlideIn();
        FPartyCommand.Release();
        FStatus.SetActive(FLayout != 0);
        FStatus.SetMovable(FLayout != 0);
        FInputState = 1;
    }
}

// The whole that GaugeStep divides by: units that are present, on both sides. It is summed in 64
// bits and capped at INT32_MAX / 100 = 21474836, so that a hundred times the total still fits into
// 32 bits.
int32_t TQorBattleScene::AgilitySum() const {
    int64_t sum = 0;
    for (int i = 0; i < FContext.Party.MemberCount(); ++i) {
        if (const TQorgPlayerItem* m = Member(i); m && m->FPresent) {
            sum += m->GetAgility();
        }
    }
    for (int i = 0; i < FMonsters.Count(); ++i) {
        if (const TQorgMonsterItem* m = FMonsters.Member(i); m->FPresent) {
            sum += m->GetAgility();
        }
    }
    return static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX / 100));
}

// Adds one tick to the gauges and decides who becomes ready. Members with a full gauge are queued
// for the player; a monster with a full gauge gets its action chosen at once. With a script
// running, or with the whole party out for good, nothing moves on either side.
void TQorBattleScene::FillGauges() {
    if (FEndState != 0 || FScripter.IsRunning()) {
        return;
    }
    TQorgPartyInfo& party = FContext.Party;
    bool anyAble = false;
    for (int i = 0; i < party.MemberCount(); ++i) {
        if (const TQorgPlayerItem* m = Member(i); m && !m->IsDisabledForGood()) {
            anyAble = true;
        }
    }
    if (!anyAble) {
        return;
    }
    const int32_t total = AgilitySum();
    // Gauges stand still during animations and the party command. In wait mode they move only in
    // state 1, when no member's commands are open.
    const bool mayFill = FInputState != 0 && !AnimationsRunning() &&
                         (!FContext.System.BattleWaitMode || FInputState == 1);
    for (int i = 0; i < party.MemberCount(); ++i) {
        TQorgPlayerItem* m = Member(i);
        if (!m || !m->CanAct() || m->FActing || !mayFill) {
            continue;
        }
        m->FGauge += GaugeStep(total, m->GetAgility());
        if (m->FGauge >= kGaugeFull) {
            m->FGauge = kGaugeFull;
            // A full gauge is tested in each tick, not just when it fills up, so a member whose
            // place was lost when RefreshParty emptied the queue is put back here. The first free
            // slot keeps members in the order in which they became ready.
            if (!FActorAnimation.Play.Active() && !IsReady(i)) {
                for (int& slot : FReadyQueue) {
                    if (slot < 0) {
                        slot = i;
                        break;
                    }
                }
            }
        }
    }
    if (!FMonstersMayAct || AnimationsRunning()) {
        return;
    }
    bool oneReady = false;
    for (int i = 0; i < FMonsters.Count(); ++i) {
        TQorgMonsterItem& m = *FMonsters.Member(i);
        if (!m.IsAlive()) {
            continue;
        }
        // At most one monster starts per tick, the one with the lowest index. Others with full
        // gauges stay full and get their turn in later ticks. FActing keeps this monster's gauge
        // at 0 until ExecuteNext has finished its action.
        if (!oneReady && m.FGauge >= kGaugeFull && m.CanAct() && !m.FActing) {
            oneReady = true;
            m.FGauge = 0;
            m.FActing = true;
            MonsterReady(i);
        } else if (m.CanAct() && !m.FActing && mayFill) {
            m.FGauge = std::min(kGaugeFull, m.FGauge + GaugeStep(total, m.GetAgility()));
        }
    }
}

bool TQorBattleScene::IsReady(int index) const {
    return std::find(FReadyQueue.begin(), FReadyQueue.end(), index) != FReadyQueue.end();
}

// Closes the gap so that the free slots stay at the end, as FillGauges and the test of slot 0
// expect: removing 0 from 2, 0, 1, -1 leaves 2, 1, -1, -1. An index that is not queued changes
// nothing.
void TQorBattleScene::RemoveReady(int index) {
    auto it = std::find(FReadyQueue.begin(), FReadyQueue.end(), index);
    if (it == FReadyQueue.end()) {
        return;
    }
    std::move(it + 1, FReadyQueue.end(), it);
    FReadyQueue.back() = -1;
}

void TQorBattleScene::HandleGauges() {
    FillGauges();
    // Members that can no longer act leave the ready queue.
    for (int slot : FReadyQueue) {
        if (slot >= 0) {
            const TQorgPlayerItem* m = Member(slot);
            if (!m || !m->CanAct()) {
                RemoveReady(slot);
            }
        }
    }
    if (FInputState != 1) {
        return;
    }
    TQorgPartyInfo& party = FContext.Party;
    const int head = FReadyQueue[0];
    if (head < 0) {
        return;
    }
    TQorgPlayerItem* m = Member(head);
    if (!m) {
        return;
    }
    // Members the player does not steer get the placeholder action kActionKeep, which ActorChosen
    // immediately replaces with an automatic choice.
    if (FAllAuto || m->FAutoBattle || !m->CanAct() || m->AttacksEnemiesAtRandom() ||
        m->AttacksAlliesAtRandom()) {
        m->FAction.Reset();
        m->FAction.Kind = kActionKeep;
        ActorChosen(head);
        return;
    }
    if (FLayout > 0 && FInput.IsPressed(TButton::Decision)) {
        const int picked = FStatus.Cursor();
        const TQorgPlayerItem* p = Member(picked);
        // The cursor may pick a ready member ahead of the head of the queue. A member that is not
        // ready gives the buzzer, and the head's commands open instead.
        if (p && p->FGauge >= kGaugeFull && IsReady(picked)) {
            PlaySystemSound(TSoundKind::Decision);
            OpenActorCommands(picked);
            return;
        }
        PlaySystemSound(TSoundKind::Buzzer);
    }
    (void)party;
    OpenActorCommands(head);
}

// ---- an actor's commands

void TQorBattleScene::OpenActorCommands(int index) {
    TQorgPlayerItem* m = Member(index);
    if (!m) {
        return;
    }
    std::vector<TBattleListEntry> lines;
    const TQorBattleCMD& commands = FContext.DataBase.Battle().Commands;
    for (int i = 0; i < 6; ++i) {
        const int32_t id = m->GetBattleCommand(i);
        // The first id below 1 ends the list, while an id without a record is merely left out.
        if (id < 1) {
            break;
        }
        const TQorBattleCMDItem* command = commands.Find(id);
        if (!command) {
            continue;
        }
        const bool enabled = command->CommandType != 5 || IsActorEscapeAllowed();
        lines.push_back({command->Name, enabled});
    }
    // An actor without commands can still fight: the line leads to a command id without a record,
    // which HandleActorCommand treats as an attack.
    if (lines.empty()) {
        lines.push_back({FContext.DataBase.Vocabulary().FightCommand, true});
    }
    // The place depends on the layout: 28, 160 in layout 0, 244, 160 in layout 1 and 0, 80 in
    // layout 2. Small windows are 12 pixels lower, like the other windows that start at 172
    // instead of 160.
    int x = 244, y = 160;
    if (FLayout == 0) {
        x = 28;
    } else if (FLayout == 2) {
        x = 0;
        y = 80;
    }
    const int width = FSmall ? 68 : 80;
    if (FSmall) {
        y += 12;
    }
    FActorCommand.Open(x, y, width, 76, std::move(lines));
    FActorCommand.SetActorId(m->Id());
    FActorCommand.SetPartyIndex(index);
    FActorCommand.SetActive(true);
    FActorCommand.SetMovable(true);
    FStatus.SetActive(false);
    FStatus.SetCursor(index);
    FCurrentIndex = index;
    FChoice = TChoice::Commands;
    FInputState = 2;
}

// One step of the choice for the current member. FChoice says which window has the input: the
// commands lead to a skill, an item or a target, and ConfirmAction ends it. Cancel is looked at
// before Decision and goes back to the commands from each of the other windows. If the member can
// no longer act, for instance after a blow from the action queue, the whole choice is dropped.
void TQorBattleScene::HandleActorCommand() {
    TQorgPlayerItem* m = Member(FCurrentIndex);
    if (!m || !m->CanAct()) {
        CancelChoice();
        return;
    }
    const bool decide = FInput.IsPressed(TButton::Decision);
    const bool cancel = FInput.IsPressed(TButton::Cancel);
    if (cancel) {
        PlaySystemSound(TSoundKind::Cancel);
        switch (FChoice) {
        case TChoice::Commands:
            // The member keeps its place in the ready queue, since CancelChoice does not touch it.
            CancelChoice();
            break;
        case TChoice::Skill:
            FSkillWindow.Release();
            break;
        case TChoice::Item:
            FItemWindow.Release();
            break;
        case TChoice::Enemy:
            FMonsterWindow.SetActive(false);
            // Layout 0 shows the monster list throughout the battle, so there it merely loses the
            // input; in the other layouts it exists for the choice alone.
            if (FLayout != 0) {
                FMonsterWindow.Release();
            }
            break;
        case TChoice::Ally:
            FAllyWindow.Release();
            break;
        }
        FTargetChoosing = false;
        if (FChoice != TChoice::Commands) {
            FChoice = TChoice::Commands;
            FActorCommand.SetActive(true);
            FActorCommand.SetMovable(true);
        }
        return;
    }
    if (!decide) {
        return;
    }
    TQorgUnitActItem& act = m->FAction;
    const auto chooseEnemy = [&] {
        // Refreshed before it takes the input, so that its lines and Slots match the monsters
        // alive now.
        RefreshMonsterWindow();
        FMonsterWindow.SetActive(true);
        FMonsterWindow.SetMovable(true);
        FActorCommand.SetActive(false);
        FTargetChoosing = true;
        FChoice = TChoice::Enemy;
    };
    const auto chooseAlly = [&] {
        // Laid exactly over the status window and filled with its members, so line numbers mean
        // the same in both.
        FAllyWindow.Open(FStatus.X(), FStatus.Y(), FStatus.Width(), FStatus.Height());
        FAllyWindow.SetMembers(FStatus.Members());
        FAllyWindow.SetShowGauges(false);
        FAllyWindow.SetActive(true);
        FAllyWindow.SetMovable(true);
        FActorCommand.SetActive(false);
        FTargetChoosing = true;
        FChoice = TChoice::Ally;
    };
    // Where a skill's scope sends the choice.
    const auto targetBySkillScope = [&](int scope) {
        // Scopes 0 and 3 need a pick by the player, one enemy or one ally. The others are settled
        // at once: 1 is all enemies, 2 the user, and the rest all allies.
        switch (scope) {
        case 0:
            chooseEnemy();
            break;
        case 1:
            ConfirmAction(kTargetAllEnemies, 0);
            break;
        case 2:
            ConfirmAction(kTargetOneAlly, FCurrentIndex);
            break;
        case 3:
            chooseAlly();
            break;
        default:
            ConfirmAction(kTargetAllAllies, 0);
            break;
        }
    };
    switch (FChoice) {
    case TChoice::Commands: {
        if (!FActorCommand.CurrentEnabled()) {
            PlaySystemSound(TSoundKind::Buzzer);
            return;
        }
        PlaySystemSound(TSoundKind::Decision);
        const int32_t id = m->GetBattleCommand(FActorCommand.Cursor());
        const TQorBattleCMDItem* command = FContext.DataBase.Battle().Commands.Find(id);
        // A command without a record counts as type 0, an attack, which covers the stand-by line
        // that OpenActorCommands adds to an empty list.
        const int type = command ? command->CommandType : 0;
        // Remembered by party position for event conditions, which read it through ChosenCommand.
        if (FCurrentIndex >= 0 && FCurrentIndex < static_cast<int>(FChosenCommands.size())) {
            FChosenCommands[static_cast<size_t>(FCurrentIndex)] = id;
        }
        // Starts from a blank action, so nothing remains of a skill or item picked earlier and
        // then cancelled.
        act.Reset();
        switch (type) {
        case 0: // attack
            act.Kind = kActionBasic;
            act.SubKind = kBasicAttack;
            if (m->AttacksAll()) {
                ConfirmAction(kTargetAllEnemies, 0);
            } else {
                chooseEnemy();
            }
            break;
        case 1: // skill
        case 2: // skill category
            // For a skill category the line number of the command is handed over; -1 stands for
            // the plain skill command.
            FSkillWindow.Open(m->Id(), type == 2 ? FActorCommand.Cursor() : -1);
            FSkillWindow.SetActive(true);
            FSkillWindow.SetMovable(true);
            FActorCommand.SetActive(false);
            FChoice = TChoice::Skill;
            break;
        case 3: // defend
            act.Kind = kActionBasic;
            act.SubKind = kBasicDefend;
            ConfirmAction(kTargetOneAlly, FCurrentIndex);
            break;
        case 4: // item
            FItemWindow.Open(m->Id());
            FItemWindow.SetActive(true);
            FItemWindow.SetMovable(true);
            FActorCommand.SetActive(false);
            FChoice = TChoice::Item;
            break;
        default: // escape
            act.Kind = kActionBasic;
            act.SubKind = kBasicEscape;
            ConfirmAction(kTargetOneAlly, FCurrentIndex);
            break;
        }
        break;
    }
    case TChoice::Skill: {
        const TListEntry* entry = FSkillWindow.Current();
        if (!entry || !entry->Enabled) {
            PlaySystemSound(TSoundKind::Buzzer);
            return;
        }
        PlaySystemSound(TSoundKind::Decision);
        // The action is written down before the target is known. ConfirmAction adds the target
        // later and does not touch these fields.
        act.Kind = kActionSkill;
        act.Id = entry->Id;
        FSkillWindow.Release();
        const TQorSkillItem* skill = FContext.DataBase.Skills().Find(entry->Id);
        targetBySkillScope(skill ? skill->Scope : 0);
        break;
    }
    case TChoice::Item: {
        const TListEntry* entry = FItemWindow.Current();
        if (!entry || !entry->Enabled) {
            PlaySystemSound(TSoundKind::Buzzer);
            return;
        }
        PlaySystemSound(TSoundKind::Decision);
        act.Kind = kActionItem;
        act.Id = entry->Id;
        FItemWindow.Release();
        const TQorItemItem* item = FContext.DataBase.Items().Find(entry->Id);
        // Type 6 goes to one ally or to all, by its medicine scope. An item that invokes a skill
        // takes the skill's scope, or the user when the skill has no record. Whatever remains is
        // used on the member itself.
        if (item && item->ItemType == 6) {
            if (item->MedicineScope == 0) {
                chooseAlly();
            } else {
                ConfirmAction(kTargetAllAllies, 0);
            }
        } else if (item && (item->InvokesSkill || item->ItemType == 9)) {
            const TQorSkillItem* skill = FContext.DataBase.Skills().Find(item->SkillId);
            targetBySkillScope(skill ? skill->Scope : 2);
        } else {
            ConfirmAction(kTargetOneAlly, FCurrentIndex);
        }
        break;
    }
    case TChoice::Enemy: {
        const int line = FMonsterWindow.Cursor();
        if (line < 0 || line >= static_cast<int>(FMonsterWindow.Slots.size())) {
            PlaySystemSound(TSoundKind::Buzzer);
            return;
        }
        PlaySystemSound(TSoundKind::Decision);
        FMonsterWindow.SetActive(false);
        if (FLayout != 0) {
            FMonsterWindow.Release();
        }
        ConfirmAction(kTargetOneEnemy, FMonsterWindow.Slots[static_cast<size_t>(line)]);
        break;
    }
    case TChoice::Ally:
        PlaySystemSound(TSoundKind::Decision);
        FAllyWindow.Release();
        ConfirmAction(kTargetOneAlly, FAllyWindow.Cursor());
        break;
    }
}

void TQorBattleScene::ConfirmAction(uint8_t targetKind, int32_t targetIndex) {
    TQorgPlayerItem* m = Member(FCurrentIndex);
    FTargetChoosing = false;
    if (!m) {
        return;
    }
    m->FAction.TargetKind = targetKind;
    m->FAction.TargetIndex = targetIndex;
    ActorChosen(FCurrentIndex);
}

void TQorBattleScene::CancelChoice() {
    FActorCommand.Release();
    FSkillWindow.Release();
    FItemWindow.Release();
    FAllyWindow.Release();
    FTargetChoosing = false;
    FChoice = TChoice::Commands;
    FStatus.SetActive(FLayout != 0);
    FStatus.SetMovable(FLayout != 0);
    FCurrentIndex = -1;
    FInputState = 1;
}

// Moves a member from choosing to acting. The turn is counted for party and member, the action
// joins the queue, and the gauge falls to 0. FActing stops the gauge from filling until the action
// is done. Clearing the page flags lets troop pages start again for the new turn, which is what
// bounds the loop in RunBattleEvents.
void TQorBattleScene::ActorChosen(int index) {
    TQorgPlayerItem* m = Member(index);
    if (!m) {
        return;
    }
    FContext.Party.CountTurn();
    ++m->FTurnCount;
    FActionQueue.push_back(m);
    if (m->FAction.Kind == kActionKeep) {
        ChooseAuto(*m);
    }
    FActorCommand.Release();
    // The gauge is spent only by a member that was in the ready queue.
    if (IsReady(index)) {
        RemoveReady(index);
        m->FGauge = 0;
        m->FActing = true;
    }
    FScripter.ClearPageFlags();
    if (FInputState == 2) {
        FInputState = 1;
        FStatus.SetActive(FLayout != 0);
        FStatus.SetMovable(FLayout != 0);
    }
    FCurrentIndex = -1;
}

// The monsters' counterpart of ActorChosen. FillGauges has already emptied the gauge and set
// FActing, so only the turn, the queue and the choice are left. The turn counts even for a monster
// that is no longer present, though it gets no action.
void TQorBattleScene::MonsterReady(int index) {
    TQorgMonsterItem* m = FMonsters.Member(index);
    if (!m) {
        return;
    }
    FContext.Party.CountTurn();
    ++m->FTurnCount;
    if (m->FPresent) {
        FActionQueue.push_back(m);
        ChooseAuto(*m);
    }
    FScripter.ClearPageFlags();
}

void TQorBattleScene::ChooseAuto(TQorgUnitItem& unit) {
    if (unit.IsActor()) {
        ChooseActorAutoAction(static_cast<TQorgPlayerItem&>(unit), FContext.Party, FMonsters);
    } else {
        unit.ChooseAutoAction();
    }
}

// ---- actions

void TQorBattleScene::ExecuteNext() {
    // Nothing new starts once one side's defeat is counting down.
    if (FPartyDefeatTimer > 0 || FMonstersDefeatTimer > 0 || FActionQueue.empty()) {
        return;
    }
    TQorgUnitItem* head = FActionQueue.front();
    RunBattleEvents(head, 1);
    // The events before the action run whole frames, in which a script can change the party or the
    // queue. The pointer is therefore compared with the queue again before the unit behind it is
    // used.
    if (FActionQueue.empty() || FActionQueue.front() != head) {
        return;
    }
    // False means not yet: the unit stays at the head and is tried again in the next frame.
    if (!StartAction(*head)) {
        return;
    }
    if (!head->IsActor()) {
        // A monster's after-action events run while it still counts as acting. Its action is then
        // wiped except for defending, which has to last until its next choice. StartAction has
        // already cleared the flag for actors.
        RunBattleEvents(head, 2);
        if (!(head->FAction.Kind == kActionBasic && head->FAction.SubKind == kBasicDefend)) {
            head->FAction.Kind = kActionNone;
        }
        head->FActing = false;
        FEventsEnabled = true;
    }
    // Checked again because the action and its events may have taken the unit out of the queue;
    // popping blindly would drop somebody else's turn.
    if (!FActionQueue.empty() && FActionQueue.front() == head) {
        FActionQueue.pop_front();
    }
    CheckEnd();
}

// Carries out the action of the unit at the head of the queue. True means the unit is finished
// with, whether it acted or lost its turn; false leaves it queued for another try. The action was
// chosen some frames ago, so it is tested again against the present state before anything happens.
bool TQorBattleScene::StartAction(TQorgUnitItem& unit) {
    if (AnimationsRunning()) {
        return false;
    }
    for (int i = 0; i < FMonsters.Count(); ++i) {
        if (FMonsters.Member(i)->FActing && FMonsters.Member(i) == FActing) {
            return false;
        }
    }
    TQorgPartyInfo& party = FContext.Party;
    if (unit.IsActor()) {
        if (PartyIndexOf(unit) < 0 || unit.IsDisabledForGood()) {
            unit.FActing = false;
            return true;
        }
    } else if (FFirstStrike) {
        unit.FActing = false;
        return true;
    }
    TQorgUnitActItem& act = unit.FAction;
    bool valid = true;
    if (act.Kind == kActionSkill) {
        valid = unit.CanUseSkill(act.Id);
        if (valid && !unit.IsActor() && act.TargetKind == kTargetOneEnemy) {
            const TQorgMonsterItem* t = FMonsters.Member(act.TargetIndex);
            valid = t && unit.IsSkillUseful(act.Id, *t);
        }
    } else if (act.Kind == kActionItem) {
        valid = party.HasItem(act.Id);
    }
    if (valid && act.TargetKind == kTargetOneAlly && unit.IsActor() &&
        act.TargetIndex >= party.MemberCount()) {
        valid = false;
    }
    // The skill, item or target has gone since the choice. An actor gets a second chance: the
    // action becomes kActionKeep, and the retry in a later frame chooses automatically. A monster
    // simply loses this turn.
    if (!valid) {
        unit.FActing = false;
        FEventsEnabled = true;
        if (unit.IsActor()) {
            unit.FAction.Reset();
            unit.FAction.Kind = kActionKeep;
            return false;
        }
        return true;
    }
    // Besides the placeholder, a state that makes the unit attack at random overrides what was
    // chosen before it set in.
    if (act.Kind == kActionKeep || unit.AttacksEnemiesAtRandom() || unit.AttacksAlliesAtRandom()) {
        ChooseAuto(unit);
    }
    if (!unit.IsActor()) {
        FlashUnit(unit, 10, 10);
    }
    // States advance with each action in the battle, not once per round: everybody else first, the
    // acting unit last. In a fight of four against three, a single action ticks the states of all
    // seven, as far as they are present.
    for (int i = 0; i < party.MemberCount(); ++i) {
        if (TQorgPlayerItem* m = Member(i); m && m != &unit) {
            TickStates(*m);
        }
    }
    for (int i = 0; i < FMonsters.Count(); ++i) {
        if (TQorgMonsterItem* m = FMonsters.Member(i); m != &unit) {
            TickStates(*m);
        }
    }
    TickStates(unit);
    // Tested after the ticks, so a turn without an action still lets the states run on.
    if (act.Kind == kActionNone) {
        unit.FActing = false;
        if (!unit.IsActor()) {
            unit.FFlashTimer = 0;
        }
        return true;
    }
    // Set for the length of the execution only; ActorUsesCommand relies on it to tell which actor
    // is acting.
    FActing = &unit;
    FActions.Execute(unit);
    FActing = nullptr;
    FFirstStrike = false;
    if (unit.IsActor()) {
        unit.FActing = false;
        if (unit.FHp > 0 && unit.FPose != kPoseRunAway) {
            unit.FPose = kPoseIdle;
        }
    }
    CloseBattleMessage();
    return true;
}

// Lets one unit's states age by a turn and take effect. The release comes first, so a state that
// ends here does no more harm or good. Units that are not present are left out.
void TQorBattleScene::TickStates(TQorgUnitItem& unit) {
    if (!unit.FPresent) {
        return;
    }
    const TQorStatus& states = FContext.DataBase.Statuses();
    for (int i = 0; i < states.Count(); ++i) {
        const TQorStatusItem& s = *states.ItemAt(i);
        const int32_t held = unit.GetStateTurns(s.Id());
        if (held <= 0) {
            continue;
        }
        // With HoldTurns at 3, counts of 1 to 3 are kept without a roll; from a count of 4 on,
        // each tick may release the state.
        if (held > s.HoldTurns && Random(100) < s.ReleaseChance) {
            unit.RemoveState(s.Id());
            continue;
        }
        unit.SetStateTurns(s.Id(), held + 1);
        // A fixed part and a share of the maximum are added up: a change of 5 and a rate of 10
        // with 200 maximum points give 5 + 20 = 25. Type 0 takes them away, type 1 gives them, and
        // other types do nothing. Spirit points follow the same rule below.
        const int32_t hp = s.HpChange + unit.GetMaxHp() * s.HpChangeRate / 100;
        if (hp != 0) {
            if (s.HpChangeType == 0) {
                unit.DamageHpNonLethal(hp);
            } else if (s.HpChangeType == 1) {
                unit.HealHp(hp);
            }
        }
        const int32_t sp = s.SpChange + unit.GetMaxSp() * s.SpChangeRate / 100;
        if (sp != 0) {
            if (s.SpChangeType == 0) {
                unit.LoseSp(sp);
            } else if (s.SpChangeType == 1) {
                unit.GainSp(sp);
            }
        }
    }
}

// ---- escape

bool TQorBattleScene::IsPartyEscapeAllowed() const {
    return FEscapeAllowed && FContext.Party.FBattleTurns == 0 &&
           (FFirstStrike || FFormation == kFormationInitiative || FFormation == kFormationSurround);
}

bool TQorBattleScene::IsActorEscapeAllowed() const {
    return FEscapeAllowed && FFormation >= 0 && FFormation <= kFormationSurround;
}

// Only prepares the escape: the state and the poses change here, and Update finishes it through
// FinishEscape in a later frame. TryEscape can therefore return normally to its caller before the
// battle ends.
void TQorBattleScene::EscapeNow() {
    PlaySystemSound(TSoundKind::Escape);
    FInputState = 4;
    for (int i = 0; i < FContext.Party.MemberCount(); ++i) {
        if (TQorgPlayerItem* m = Member(i); m && !m->IsDisabledForGood()) {
            m->FPose = kPoseRunAway;
        }
    }
}

bool TQorBattleScene::TryEscape() {
    if (Random(100) < FEscapeChance || FFirstStrike) {
        for (int i = 0; i < FContext.Party.MemberCount(); ++i) {
            if (TQorgPlayerItem* m = Member(i)) {
                m->FAction.Kind = kActionNone;
            }
        }
        EscapeNow();
        return true;
    }
    ShowBattleLine(0, FContext.DataBase.Vocabulary().EscapeFailedText);
    Wait(10, 30);
    CloseBattleMessage();
    // Every failure makes the next try easier: 40, then 50, then 60. A first strike succeeds
    // whatever the chance is.
    FEscapeChance += 10;
    return false;
}

void TQorBattleScene::FinishEscape() {
    for (int i = 0; i < FContext.Party.MemberCount(); ++i) {
        if (TQorgPlayerItem* m = Member(i)) {
            m->FAction.Kind = kActionNone;
        }
    }
    PlaySystemSound(TSoundKind::Escape);
    Wait(10, 30);
    EndBattle(kBattleEscape);
}

// ---- events and the end

void TQorBattleScene::RunBattleEvents(TQorgUnitItem* unit, int trigger) {
    // After a monster's action the pages are skipped, not waited for, if a message or script is
    // still busy.
    if (trigger == 2 &&
        (FMessage.Exists() || FContext.MessageWindow.Exists() || FScripter.IsRunning())) {
        return;
    }
    CheckEnd();
    std::optional<TBattleEventUnit> who;
    if (unit) {
        who = TBattleEventUnit{unit->IsActor(), unit->Id()};
        if (!unit->IsActor()) {
            who->Id = unit->Id() - 1; // pages name troop members from 0
        }
    }
    // Each page starts at most once between two choices, so the loop ends.
    for (int guard = 0; guard <= kTroopPageLimit + 1; ++guard) {
        while (FScripter.IsRunning()) {
            FEventsEnabled = true;
            RunFrame();
        }
        // A script can end the game. Leaving at once keeps further pages and actions from running
        // in a battle that is over.
        if (FContext.System.Scene == kSceneGameOver) {
            throw EQorBattleEnd{};
        }
        CheckEnd();
        FScripter.StartTroopPage(FTroopId, trigger, who);
        if (!FScripter.IsRunning()) {
            break;
        }
    }
}

// Looks for the end of the battle and, for a defeat, merely starts the 60-frame timer that
// FrameTick runs down. It is called several times per frame, so a timer already running is left
// alone. The party is tested first: if both sides fall together, it counts as a defeat.
void TQorBattleScene::CheckEnd() {
    TQorgPartyInfo& party = FContext.Party;
    bool anyPresent = false, allDisabled = true;
    for (int i = 0; i < party.MemberCount(); ++i) {
        if (const TQorgPlayerItem* m = Member(i); m && m->FPresent) {
            anyPresent = true;
            allDisabled = allDisabled && m->IsDisabledForGood();
        }
    }
    // Nobody is left in the fight, as after a forced flight of the party, so it ends as an escape
    // at once. EndBattle throws; the code below can therefore rely on at least one present member.
    if (!anyPresent) {
        EndBattle(kBattleEscape);
    }
    if (allDisabled) {
        if (FPartyDefeatTimer == 0) {
            FPartyDefeatTimer = kEndTimerFrames;
        }
        return;
    }
    if (FMonsters.AliveCount() == 0 && FMonstersDefeatTimer == 0) {
        FMonstersDefeatTimer = kEndTimerFrames;
        if (FLayout == 0) {
            RefreshMonsterWindow();
        }
    }
}

// The order gives the player the reading order: victory, experience, gold and items first, then
// the rewards are handed out, and then whatever lines that has added to the pool. FEndState is set
// before the first wait, or the nested frames would start the ending again.
void TQorBattleScene::Victory() {
    FEndState = 2;
    TQorgSystem& system = FContext.System;
    system.PlayMusic(system.BattleEndMusic());
    Wait(30, 30);
    CloseBattleMessage();
    int64_t exp = 0, gold = 0;
    std::vector<int32_t> drops;
    for (int i = 0; i < FMonsters.Count(); ++i) {
        const TQorgMonsterItem& m = *FMonsters.Member(i);
        // A monster that fled was marked as not present and leaves neither experience, gold nor
        // items.
        if (!m.FPresent) {
            continue;
        }
        const TQorMonsterItem& record = m.Record();
        exp += record.Exp;
        gold += record.Gold;
        if (record.DropItemId > 0 && record.DropChance >= Random(100)) {
            drops.push_back(record.DropItemId);
        }
    }
    const TQorVocabulary& words = FContext.DataBase.Vocabulary();
    TQorMessagePool& pool = FContext.MessagePool;
    pool.Clear();
    pool.Push(words.VictoryText + "\\|");
    if (exp > 0) {
        pool.Push(NarrowSpaced(std::to_string(exp), words.ExpGainedText) + "\\.");
    }
    if (gold > 0) {
        pool.Push(NarrowSpaced(words.GoldGainedPrefix,
                               std::to_string(gold) + words.CurrencyText + words.GoldGainedSuffix) +
                  "\\.");
    }
    for (int32_t item : drops) {
        const TQorItemItem* record = FContext.DataBase.Items().Find(item);
        pool.Push((record ? record->Name : std::string()) + words.ItemFoundText + "\\.");
    }
    ShowPool();
    for (int i = 0; i < FContext.Party.MemberCount(); ++i) {
        if (TQorgPlayerItem* m = Member(i); m && m->FHp > 0) {
            // Each living member gets the full sum, not a share: monsters worth 30 and 50 give 80
            // to everyone. The sum is capped in 64 bits before it is narrowed.
            m->GainExp(static_cast<int32_t>(std::min<int64_t>(exp, kExpLimit)), true);
        }
    }
    FContext.Party.GainGold(static_cast<int32_t>(std::min<int64_t>(gold, kGoldLimit)));
    for (int32_t item : drops) {
        FContext.Party.AddItem(item, 1);
    }
    // Shows what the gains have put into the pool; with an empty pool it returns without a page.
    ShowPool();
    EndBattle(kBattleVictory);
}

// Like Victory it marks the ending first, so that its waits do not run into the end checks, and it
// does not return.
void TQorBattleScene::Defeat() {
    FEndState = 1;
    TQorgSystem& system = FContext.System;
    system.PlayMusic(system.GameOverMusic());
    Wait(60, 60);
    CloseBattleMessage();
    FContext.MessagePool.Clear();
    FContext.MessagePool.Push(FContext.DataBase.Vocabulary().DefeatText);
    ShowPool();
    EndBattle(kBattleDefeat);
}

// Shows the pool page by page and blocks, by running frames, until it is empty. The window's
// typing and closing happen in FrameTick; this loop just waits for it to stop being open.
void TQorBattleScene::ShowPool() {
    TQorMessageWindow& window = FContext.MessageWindow;
    TQorMessagePool& pool = FContext.MessagePool;
    // A page waits for the player; a run without one still ends in bounded time.
    constexpr int kPageFrameLimit = 60 * 60;
    while (pool.Count() > 0) {
        window.Open();
        while (pool.Count() > 0 && window.LineCount() < TQorMessageWindow::kMaxLines) {
            std::string line = pool.Pop();
            // A blank entry ends a page that has lines and is dropped before the first one, so
            // blanks do not produce empty pages.
            if (line.empty()) {
                if (window.LineCount() > 0) {
                    break;
                }
                continue;
            }
            window.AddLine(line);
        }
        // The pool held nothing but blanks: there is nothing to wait for.
        if (window.LineCount() == 0) {
            window.Release();
            break;
        }
        for (int frame = 0; frame < kPageFrameLimit && window.Exists() && window.IsOpen();
             ++frame) {
            RunFrame();
        }
    }
    // Gives the last page up to 16 frames for its closing movement before it is removed.
    for (int frame = 0; frame < 16 && window.Exists(); ++frame) {
        RunFrame();
    }
    window.Release();
}

// Ends the battle and does not return: every path throws EQorBattleEnd. The result goes to the
// waiting event, the picture is erased while the battle is still intact, and only then is the
// scene reset. After that come the next scene, the party's counters and the field.
void TQorBattleScene::EndBattle(int result) {
    if (FResultSlot) {
        *FResultSlot = static_cast<uint8_t>(std::min(result, 2));
    }
    TQorgPartyInfo& party = FContext.Party;
    for (int i = 0; i < party.MemberCount(); ++i) {
        if (TQorgPlayerItem* m = Member(i)) {
            m->EndBattle();
        }
    }
    // Comes before Reset, so that the transition starts from the full battle picture and not from
    // one without windows and monsters.
    EraseScreen(FContext.System.BattleEndEraseTransition());
    // Copied so that the decisions below do not depend on what Reset does to the scene's fields.
    const bool battleTest = FBattleTest;
    const bool eventBattle = FEventBattle;
    const bool keepField = FKeepField;
    const bool defeatContinues = FDefeatContinues;
    Reset();
    // Reset has put this back to 0. Without the new value, frames run by the Wait below would
    // check for an end again, find no monsters and start another victory.
    FEndState = 3;
    FContext.Screen.EndFlash();
    TQorgSystem& system = FContext.System;
    const TQorBattle& settings = FContext.DataBase.Battle();
    // A test battle has no field to return to, so it leaves before counters, map events or music
    // are touched.
    if (battleTest) {
        Wait(30, 30);
        system.Scene = kSceneGameOver;
        throw EQorBattleEnd{};
    }
    // A defeat ends the game if the setup did not allow for it and it was either an event battle
    // or one for which the settings want no continuation.
    if (result == kBattleDefeat && !defeatContinues &&
        (eventBattle || settings.DefeatContinues == 0)) {
        system.Scene = kSceneGameOver;
        throw EQorBattleEnd{};
    }
    party.CountBattle();
    if (result == kBattleVictory) {
        party.CountVictory();
    } else if (result == kBattleEscape) {
        party.CountEscape();
    } else if (result == kBattleDefeat) {
        party.CountDefeat();
    }
    FHost->RefreshMapEvents();
    system.Scene = kSceneField;
    for (int i = 0; i < party.MemberCount(); ++i) {
        TQorgPlayerItem* m = Member(i);
        if (!m) {
            continue;
        }
        for (int slot = 1; slot <= 4; ++slot) {
            const TQorItemItem* item = FContext.DataBase.Items().Find(m->EquipmentAt(slot));
            // Looks for worn items of types 2 to 5 that put states on their wearer. Those of their
            // states that do not persist are taken off after the battle; the others stay. StateSet
            // counts from 0 and state ids from 1, so entry 4 means state 5.
            if (!item || item->ItemType < 2 || item->ItemType > 5 || item->StateOnWearer != 1) {
                continue;
            }
            for (size_t s = 0; s < item->StateSet.size(); ++s) {
                const int32_t state = static_cast<int32_t>(s) + 1;
                const TQorStatusItem* record = FContext.DataBase.Statuses().Find(state);
                if (item->StateSet[s] != 0 && record && record->Persistence == 0) {
                    m->RemoveState(state);
                }
            }
        }
    }
    // Reached when the settings let the game go on after a lost ordinary battle: the party may be
    // moved and an event is started. An event battle leaves the consequences to the event that
    // reads its result.
    if (result == kBattleDefeat && !eventBattle) {
        if (settings.DefeatTeleport) {
            FHost->TransferParty(settings.DefeatMapId, settings.DefeatX, settings.DefeatY,
                                 settings.DefeatDirection);
        }
        FHost->StartCommonEvent(settings.DefeatEventId);
    }
    TQorMusic music = system.BeforeBattleMusic;
    // Changed on the copy, so the music remembered in the system keeps its own fade-in.
    music.FadeIn = 0;
    system.PlayMusic(music);
    if (!keepField) {
        FHost->ShowField(system.BattleEndShowTransition());
    }
    throw EQorBattleEnd{};
}

// ---- windows

void TQorBattleScene::RefreshStatus() {
    std::vector<TBattlerStatus> lines;
    for (int i = 0; i < FContext.Party.MemberCount(); ++i) {
        const TQorgPlayerItem* m = Member(i);
        if (!m) {
            continue;
        }
        TBattlerStatus s;
        s.Name = m->GetName();
        s.StateName = m->TopStateName();
        s.StateColour = m->TopStateColor();
        s.Hp = m->FHp;
        s.MaxHp = m->GetMaxHp();
        s.Sp = m->FSp;
        s.MaxSp = m->GetMaxSp();
        s.Gauge = m->FGauge;
        lines.push_back(std::move(s));
    }
    FStatus.SetMembers(lines);
}

// Lines and Slots are filled together and must stay in step, as the cursor is turned into a
// monster index through Slots. An existing window just gets new entries and stays where it is.
void TQorBattleScene::RefreshMonsterWindow() {
    std::vector<TBattleListEntry> lines;
    FMonsterWindow.Slots.clear();
    for (int i = 0; i < FMonsters.Count(); ++i) {
        const TQorgMonsterItem& m = *FMonsters.Member(i);
        if (m.IsAlive()) {
            lines.push_back({m.GetName(), true});
            FMonsterWindow.Slots.push_back(i);
        }
    }
    const int top = FSmall ? 172 : 160;
    const int height = FSmall ? 68 : 80;
    if (!FMonsterWindow.Exists()) {
        const int width = FLayout == 0 ? 112 : 120;
        FMonsterWindow.Open(0, top, width, height, std::move(lines));
    } else {
        FMonsterWindow.SetEntries(std::move(lines));
    }
}

std::vector<TListEntry> TQorBattleScene::SkillEntries(int actor) {
    std::vector<TListEntry> entries;
    const TQorgPlayerItem* a = FContext.Players.Find(actor);
    if (!a) {
        return entries;
    }
    for (int i = 0; i < a->SkillCount(); ++i) {
        const TQorSkillItem* s = FContext.DataBase.Skills().Find(a->SkillAt(i));
        if (!s) {
            continue;
        }
        TListEntry e;
        e.Id = s->Id();
        e.Name = s->Name;
        e.Description = s->Description;
        e.Enabled = a->CanUseSkill(s->Id());
        e.SkillType = s->SkillType;
        e.CostIsPercent = s->SpCostByRate != 0;
        // The cost is either a percentage or a number of points, and CostIsPercent says which.
        // Halving for the actor is not worked in here; ActorStatus passes it on separately.
        e.Cost = e.CostIsPercent ? s->SpCostRate : s->SpCost;
        entries.push_back(std::move(e));
    }
    return entries;
}

TActorStatusLine TQorBattleScene::ActorStatus(int actor) {
    TActorStatusLine line;
    if (const TQorgPlayerItem* a = FContext.Players.Find(actor)) {
        line.Name = a->GetName();
        line.Level = a->FLevel;
        line.StateName = a->TopStateName();
        line.StateColour = a->TopStateColor();
        line.Hp = a->FHp;
        line.MaxHp = a->GetMaxHp();
        line.Sp = a->FSp;
        line.MaxSp = a->GetMaxSp();
        line.HalfSp = a->HalvesSpCost();
    }
    return line;
}

std::vector<TListEntry> TQorBattleScene::ItemEntries(int actor) {
    std::vector<TListEntry> entries;
    const TQorgPartyInfo& party = FContext.Party;
    const TQorgPlayerItem* a = FContext.Players.Find(actor);
    for (int i = 0; i < party.ItemKindCount(); ++i) {
        const TQorItemItem* item = FContext.DataBase.Items().Find(party.ItemAt(i));
        if (!item) {
            continue;
        }
        TListEntry e;
        e.Id = item->Id();
        e.Name = item->Name;
        e.Description = item->Description;
        e.Count = party.ItemCountAt(i);
        // With a known actor the item must suit that actor; without one the party's general rule
        // decides.
        e.Enabled = a ? a->CanUseItem(item->Id()) : party.CanUseItemNow(item->Id());
        entries.push_back(std::move(e));
    }
    return entries;
}

// ---- TBattleActionHost

void TQorBattleScene::ShowBattleLine(int line, std::string_view text) {
    // The line is kept within the window and remembered, because ClearBattleLinesBelow starts from
    // it.
    FMessageLine = std::clamp(line, 0, TQorBattleMessageWindow::kLines - 1);
    FMessage.SetLine(FMessageLine, text);
}

void TQorBattleScene::ClearBattleLinesBelow() {
    FMessage.ClearLinesBelow(FMessageLine);
}

void TQorBattleScene::CloseBattleMessage() {
    FMessage.Release();
    FMessageLine = 0;
}

void TQorBattleScene::PlaySystemSound(TSoundKind kind) {
    FContext.System.PlaySound(kind);
}

void TQorBattleScene::PlaySound(const TQorSound& sound) {
    FContext.System.PlaySound(sound);
}

void TQorBattleScene::FlashScreen(int red, int green, int blue, int strength, int frames) {
    FContext.Screen.SetFlash(red, green, blue, strength, frames, 0);
}

// The strength goes into the colour field. DrawBattler turns it into a white tone and cuts it off
// at 31.
void TQorBattleScene::FlashUnit(TQorgUnitItem& unit, int strength, int frames) {
    unit.FFlashTimer = frames;
    unit.FFlashColor = strength;
}

void TQorBattleScene::PerformAttackMotion(TQorgPlayerItem& actor,
                                          std::span<TQorgUnitItem* const> targets) {
    (void)targets;
    // Step forward, strike, and let the caller's blow land on the strike frame.
    for (int i = 1; i <= kStepFrames; ++i) {
        // Counted from the home position and not from the last one, so the rounding of single
        // steps does not add up.
        actor.FPosition.X = actor.FHomePosition.X - kStepDistance * i / kStepFrames;
        RunFrame();
    }
    // The pose stays after this method returns; StartAction sets the actor back to idle once the
    // whole action is over.
    actor.FPose = kPoseStrike;
    const TQorItemItem* weapon = FContext.DataBase.Items().Find(actor.EquipmentAt(0));
    // Bare hands use animation 1. The animation has run to its end and the actor is back home
    // before the caller goes on.
    const int32_t animation = weapon ? weapon->AnimationId : 1;
    std::vector<TQorgUnitItem*> hit(targets.begin(), targets.end());
    StartAnimation(FMonsterAnimation, animation, hit, false, false);
    WaitAnimations();
    actor.FPosition = actor.FHomePosition;
}

// Steps forward in 8 frames and holds the pose for another 8. It plays no animation itself and
// leaves the pose for StartAction to undo.
void TQorBattleScene::PerformSkillMotion(TQorgPlayerItem& actor, const TQorSkillItem& skill,
                                         std::span<TQorgUnitItem* const> targets) {
    (void)skill;
    (void)targets;
    for (int i = 1; i <= kStepFrames; ++i) {
        actor.FPosition.X = actor.FHomePosition.X - kStepDistance * i / kStepFrames;
        RunFrame();
    }
    actor.FPose = kPoseSkill;
    for (int i = 0; i < kStepFrames; ++i) {
        RunFrame();
    }
    actor.FPosition = actor.FHomePosition;
}

void TQorBattleScene::PlayBattleAnimation(int32_t animation,
                                          std::span<TQorgUnitItem* const> targets, bool wholeSide) {
    // The first target decides the side for all of them; without targets the monsters' animator is
    // used.
    const bool onActors = !targets.empty() && targets.front() && targets.front()->IsActor();
    StartAnimation(onActors ? FActorAnimation : FMonsterAnimation, animation, targets, wholeSide,
                   onActors);
    WaitAnimations();
}

void TQorBattleScene::PlayMonsterAttack(TQorgUnitItem& monster,
                                        std::span<TQorgUnitItem* const> targets) {
    (void)monster;
    const TQorgMonsterItem* m = FMonsters.Member(PartyIndexOf(monster));
    (void)m;
    StartAnimation(FActorAnimation, 1, targets, false, true);
    WaitAnimations();
}

void TQorBattleScene::WaitActorAnimations() {
    for (int guard = 0; guard < 600 && FActorAnimation.Play.Active(); ++guard) {
        RunFrame();
    }
}

// Loads an animation into one of the two animators and returns at once; FrameTick moves it on.
// Starting a new one replaces what that animator was playing. An id without a record stops the
// animator, so a wait that follows ends immediately.
void TQorBattleScene::StartAnimation(TAnimator& a, int32_t animation,
                                     std::span<TQorgUnitItem* const> targets, bool wholeSide,
                                     bool onActors) {
    const TQorAnimationItem* record = FContext.DataBase.Animations().Find(animation);
    if (!record) {
        a.Play.Stop();
        return;
    }
    a.Graphic.SetAnimation(record, onActors, false);
    // The list is copied because the caller's own is often local and gone while the animation
    // plays on, as in ShowAnimationOnEnemies.
    a.Targets.assign(targets.begin(), targets.end());
    a.WholeSide = wholeSide;
    a.OnActors = onActors;
    a.ScreenOnly = record->Scope == 1;
    // An animation of screen scope lasts as long as its flash frames. If it has none, the start is
    // repeated with its ordinary frame count.
    a.Play.Start(a.ScreenOnly ? std::max(1, a.Graphic.FlashFrameCount()) : record->Frames.Count());
    if (a.ScreenOnly && a.Graphic.FlashFrameCount() == 0) {
        a.Play.Start(record->Frames.Count());
    }
}

void TQorBattleScene::WaitAnimations() {
    // An animation is a few hundred frames at most; the guard keeps broken data from hanging.
    for (int guard = 0; guard < 2000 && AnimationsRunning(); ++guard) {
        RunFrame();
    }
}

// ---- TScriptHost

TMessageWindowState TQorBattleScene::MessageWindow() const {
    const TQorMessageWindow& w = FContext.MessageWindow;
    return {w.Exists(), w.CloseStage(), w.IsOpen()};
}

bool TQorBattleScene::MessagePoolHasLines() const {
    return FContext.MessagePool.Count() > 0;
}

TQorgCharacter* TQorBattleScene::Character(int32_t number) {
    // Map characters, events and their scripts remain with the field during a battle, so these
    // questions are passed on to its script host.
    return FHost->FieldScripts().Character(number);
}

bool TQorBattleScene::EventActive(int32_t eventId) const {
    return FHost->FieldScripts().EventActive(eventId);
}

void TQorBattleScene::EventScriptEnded(int32_t eventId) {
    FHost->FieldScripts().EventScriptEnded(eventId);
}

void TQorBattleScene::RefreshEventPages() {
    FHost->FieldScripts().RefreshEventPages();
}

const TQorEventScriptList& TQorBattleScene::CommonEventScript(int32_t id) {
    return FHost->FieldScripts().CommonEventScript(id);
}

const TQorEventScriptList& TQorBattleScene::EventPageScript(int32_t eventId, int32_t pageId) {
    return FHost->FieldScripts().EventPageScript(eventId, pageId);
}

TButtons TQorBattleScene::PressedButtons() const {
    return FHost->FieldScripts().PressedButtons();
}

TButtons TQorBattleScene::HeldButtons() const {
    return FHost->FieldScripts().HeldButtons();
}

int TQorBattleScene::HeldDirection() const {
    return FHost->FieldScripts().HeldDirection();
}

void TQorBattleScene::ClearInput() {
    FInput.ClearInput();
}

// ---- TBattleScriptHost

bool TQorBattleScene::ShowPooledBattleLine() {
    TQorMessageWindow& window = FContext.MessageWindow;
    window.OpenBattleLine();
    while (FContext.MessagePool.Count() > 0 && window.LineCount() == 0) {
        const std::string line = FContext.MessagePool.Pop();
        if (!line.empty()) {
            window.AddLine(line);
        }
    }
    if (window.LineCount() == 0) {
        window.Release();
        return false;
    }
    return true;
}

bool TQorBattleScene::AnyMonsterAlive() const {
    return FMonsters.AliveCount() > 0;
}

const TQorMonGroupItem& TQorBattleScene::Troop(int32_t troopId) const {
    return FContext.DataBase.MonGroups().ItemById(troopId);
}

bool TQorBattleScene::PartyTurnMatches(int32_t a, int32_t b) const {
    return FContext.Party.TurnMatches(a, b);
}

int32_t TQorBattleScene::PartyExhaustion() const {
    return FContext.Party.Exhaustion();
}

namespace {

// Rounds down, so 1 of 300 points is 0 percent although the unit lives. No value, as opposed to 0,
// means that the unit is absent or has no maximum to compare with.
std::optional<int32_t> HpPercent(const TQorgUnitItem* u) {
    if (!u || !u->FPresent || u->GetMaxHp() <= 0) {
        return std::nullopt;
    }
    return static_cast<int32_t>(int64_t{u->FHp} * 100 / u->GetMaxHp());
}

// The rule of the party's turn counter, for one unit's own counter.
bool CountMatches(int32_t count, int32_t a, int32_t b) {
    if (a == 0) {
        return count == b;
    }
    return count >= b && (count - b) % a == 0;
}

} // namespace

std::optional<int32_t> TQorBattleScene::EnemyHpPercent(int32_t member) const {
    return HpPercent(FMonsters.Member(member));
}

std::optional<int32_t> TQorBattleScene::ActorHpPercent(int32_t actorId) const {
    if (!FContext.Party.HasMember(actorId)) {
        return std::nullopt;
    }
    return HpPercent(FContext.Players.Find(actorId));
}

bool TQorBattleScene::EnemyTurnMatches(int32_t member, int32_t a, int32_t b) const {
    const TQorgMonsterItem* m = FMonsters.Member(member);
    return m && CountMatches(m->FTurnCount, a, b);
}

bool TQorBattleScene::ActorTurnMatches(int32_t actorId, int32_t a, int32_t b) const {
    const TQorgPlayerItem* m = FContext.Players.Find(actorId);
    return m && FContext.Party.HasMember(actorId) && CountMatches(m->FTurnCount, a, b);
}

// Answers with the command last chosen at the actor's present party position, or 0 for somebody
// outside the party.
int32_t TQorBattleScene::ChosenCommand(int32_t actorId) const {
    for (int i = 0; i < FContext.Party.MemberCount(); ++i) {
        if (FContext.Party.MemberId(i) == actorId && i < static_cast<int>(FChosenCommands.size())) {
            return FChosenCommands[static_cast<size_t>(i)];
        }
    }
    return 0;
}

// ---- TBattleCommandHost

void TQorBattleScene::ForceFlee(int who, int32_t enemy, bool checkSurround) {
    if (!FEscapeAllowed) {
        return;
    }
    if (who == kFleeParty) {
        if (FFormation == kFormationSurrounded && checkSurround) {
            return;
        }
        FEscapeChance = 100;
        FMonstersMayAct = false;
        for (int i = 0; i < FContext.Party.MemberCount(); ++i) {
            if (TQorgPlayerItem* m = Member(i); m && m->CanAct()) {
                m->FPresent = false;
            }
        }
        return;
    }
    // In a surround formation a single enemy cannot flee at all, while the whole troop is held
    // back only if the check is asked for.
    if (FFormation == kFormationSurround && (who == kFleeOneEnemy || checkSurround)) {
        return;
    }
    FEscapeChance = 100;
    for (int i = 0; i < FMonsters.Count(); ++i) {
        TQorgMonsterItem& m = *FMonsters.Member(i);
        if ((who == kFleeAllEnemies || i == enemy) && m.IsAlive()) {
            m.FPresent = false;
            m.FLeaveTimer = kMonsterEscapeFrames;
        }
    }
}

void TQorBattleScene::EnemyDied(TQorgMonsterItem& monster) {
    PlaySystemSound(TSoundKind::EnemyDeath);
    monster.FFadeTimer = kMonsterFadeFrames;
}

void TQorBattleScene::ChangeBackdrop(const std::string& name) {
    FBackdropName = name;
    // Without this LoadBackdrop could prefer the terrain's scrolling frames and ignore the new
    // name.
    FTerrainId = 0;
    LoadBackdrop();
}

void TQorBattleScene::ShowAnimationOnEnemies(int32_t animation, int32_t enemy, bool wait) {
    (void)wait; // the command waits on the interpreter
    // A negative enemy number means the whole troop. With nobody present the animation still
    // starts and is drawn in the middle of the screen, whereas ShowAnimationOnActors starts
    // nothing without a target.
    std::vector<TQorgUnitItem*> targets;
    for (int i = 0; i < FMonsters.Count(); ++i) {
        if ((enemy < 0 || i == enemy) && FMonsters.Member(i)->FPresent) {
            targets.push_back(FMonsters.Member(i));
        }
    }
    StartAnimation(FMonsterAnimation, animation, targets, enemy < 0, false);
}

void TQorBattleScene::ShowAnimationOnActors(int32_t animation, int32_t actor, bool wait) {
    (void)wait;
    std::vector<TQorgUnitItem*> targets;
    for (int i = 0; i < FContext.Party.MemberCount(); ++i) {
        if (TQorgPlayerItem* m = Member(i); m && (actor < 0 || m->Id() == actor)) {
            targets.push_back(m);
        }
    }
    if (!targets.empty()) {
        StartAnimation(FActorAnimation, animation, targets, actor < 0, true);
    }
}

void TQorBattleScene::EndBattleNow() {
    EndBattle(kBattleAbort);
}

bool TQorBattleScene::ActorCanAct(int32_t actorId) const {
    const TQorgPlayerItem* m = FContext.Players.Find(actorId);
    return m && FContext.Party.HasMember(actorId) && m->CanAct();
}

// The cursor's line is translated through Slots, as in the choice itself; outside the choice of an
// enemy the answer is false.
bool TQorBattleScene::IsCurrentTarget(int32_t enemy) const {
    if (!FTargetChoosing || FChoice != TChoice::Enemy) {
        return false;
    }
    const int line = FMonsterWindow.Cursor();
    return line >= 0 && line < static_cast<int>(FMonsterWindow.Slots.size()) &&
           FMonsterWindow.Slots[static_cast<size_t>(line)] == enemy;
}

bool TQorBattleScene::ActorUsesCommand(int32_t actorId, int32_t command) const {
    return FActing && FActing->IsActor() && FActing->Id() == actorId &&
           ChosenCommand(actorId) == command;
}

// Expects the actor to be in the party already, as PlaceActors works on the whole party. Others
// may shift to new places, but their gauges are saved beforehand and put back by party position.
void TQorBattleScene::PrepareJoiningActor(int32_t actorId) {
    TQorgPlayerItem* m = FContext.Players.Find(actorId);
    if (!m) {
        return;
    }
    TBattleField field{FFormation, FTerrainId, FBackdropGrid, FFirstStrike};
    const std::vector<int32_t> gauges = [&] {
        std::vector<int32_t> g;
        for (int i = 0; i < FContext.Party.MemberCount(); ++i) {
            g.push_back(Member(i) ? Member(i)->FGauge : 0);
        }
        return g;
    }();
    PlaceActors(FContext.Party, field);
    // Placement gives everyone a starting gauge; only the newcomer takes it.
    for (int i = 0; i < FContext.Party.MemberCount(); ++i) {
        if (TQorgPlayerItem* p = Member(i); p && p != m && i < static_cast<int>(gauges.size())) {
            p->FGauge = gauges[static_cast<size_t>(i)];
        }
    }
    // Clears what may be left over from the newcomer's earlier battles, and lets a fallen one
    // start lying down.
    m->FAction.Reset();
    m->FActing = false;
    m->FTurnCount = 0;
    m->FPose = m->IsAlive() ? kPoseIdle : kPoseDead;
}

// To be called when the membership has changed. Ready slots hold party positions, which may now
// mean someone else, so the queue is emptied; FillGauges puts members with full gauges back. The
// action queue holds pointers, so the remaining units keep their turns and those who left are
// taken out.
void TQorBattleScene::RefreshParty() {
    FReadyQueue.fill(-1);
    FChosenCommands.resize(kPartyLimit, 0);
    for (auto it = FActionQueue.begin(); it != FActionQueue.end();) {
        if ((*it)->IsActor() && PartyIndexOf(**it) < 0) {
            it = FActionQueue.erase(it);
        } else {
            ++it;
        }
    }
    RefreshStatus();
}

// ---- queries

TQorgPlayerItem* TQorBattleScene::Member(int index) const {
    return FContext.Party.Member(index);
}

// Finds the unit by its address within its own side, so an actor and a monster can both have index
// 0. Callers need IsActor to tell them apart.
int TQorBattleScene::PartyIndexOf(const TQorgUnitItem& unit) const {
    if (unit.IsActor()) {
        for (int i = 0; i < FContext.Party.MemberCount(); ++i) {
            if (Member(i) == &unit) {
                return i;
            }
        }
        return -1;
    }
    for (int i = 0; i < FMonsters.Count(); ++i) {
        if (FMonsters.Member(i) == &unit) {
            return i;
        }
    }
    return -1;
}

// ---- drawing

void TQorBattleScene::Draw() {
    // Paints from back to front: backdrop, battlers by their height on the screen, animations,
    // popups, windows and finally the mark on the chosen monster. The order of the calls is the
    // only layering there is.
    TVantorBoard& board = FDraw.Board();
    board.Clear();
    TQorgScreen& screen = FContext.Screen;
    const int shake = screen.ShakeX();
    if (FFramesBackdrop) {
        for (TVantorSheet* sheet : {&FFrontFrame, &FBackFrame}) {
            if (sheet->Width() == 0) {
                continue;
            }
            screen.ApplyScreenTone(*sheet);
            const bool front = sheet == &FFrontFrame;
            const int ox = ((front ? FFrontX : FBackX) / 8) % sheet->Width();
            const int oy = ((front ? FFrontY : FBackY) / 8) % std::max(1, sheet->Height());
            // Tiling starts a whole sheet early. With a width of 320 and an offset of 125 the
            // columns begin at -445, -125 and 195. The extra one is needed when scrolling
            // backwards makes the remainder negative: -125 then gives columns at -195 and 125.
            for (int y = -oy - sheet->Height(); y < 240; y += sheet->Height()) {
                for (int x = -ox - sheet->Width(); x < 320; x += sheet->Width()) {
                    board.DrawSheet(x + shake, y, sheet->BoundsRect(), *sheet);
                }
            }
        }
    } else if (FBackdrop.Width() > 0) {
        screen.ApplyScreenTone(FBackdrop);
        board.DrawSheet(shake, 0, FBackdrop.BoundsRect(), FBackdrop);
    }
    FOrders.clear();
    for (int i = 0; i < FMonsters.Count(); ++i) {
        const TQorgMonsterItem& m = *FMonsters.Member(i);
        // Monsters that have left are still listed while a timer runs, so that they can fade out.
        if (m.FPresent || m.FFadeTimer > 0 || m.FLeaveTimer > 0) {
            FOrders.push_back({i, m.FPosition.Y, 0});
        }
    }
    for (int i = 0; i < FContext.Party.MemberCount(); ++i) {
        if (const TQorgPlayerItem* m = Member(i)) {
            FOrders.push_back({i, m->FPosition.Y, 1});
        }
    }
    SortOrders(FOrders);
    for (const TOrder& o : FOrders) {
        if (o.Actor) {
            DrawBattler(*Member(o.Index), true);
        } else {
            DrawBattler(*FMonsters.Member(o.Index), false);
        }
    }
    DrawAnimator(FMonsterAnimation);
    DrawAnimator(FActorAnimation);
    // A second pass, after battlers and animations, so that no number is hidden behind a figure
    // drawn later.
    for (const TOrder& o : FOrders) {
        const TQorgUnitItem& u =
            o.Actor ? static_cast<TQorgUnitItem&>(*Member(o.Index)) : *FMonsters.Member(o.Index);
        if (u.FPopupTimer > 0) {
            DrawPopup(u, u.FPosition.X, u.FPosition.Y - 24);
        }
    }
    FStatus.Draw();
    FPartyCommand.Draw();
    FSkillWindow.Draw();
    FItemWindow.Draw();
    FAllyWindow.Draw();
    FMonsterWindow.Draw();
    FActorCommand.Draw();
    FMessage.Draw();
    FContext.MessageWindow.Draw();
    // The mark over the monster being chosen.
    if (FTargetChoosing && FChoice == TChoice::Enemy) {
        const int line = FMonsterWindow.Cursor();
        if (line >= 0 && line < static_cast<int>(FMonsterWindow.Slots.size())) {
            const TQorgMonsterItem& m =
                *FMonsters.Member(FMonsterWindow.Slots[static_cast<size_t>(line)]);
            // The mark blinks: 8 frames visible, 8 frames hidden.
            if ((FContext.System.FrameCount / 8) % 2 == 0) {
                board.FillRectColor(TRect::Bounds(m.FPosition.X - 3, m.FPosition.Y - 40, 7, 5), 248,
                                    248, 96);
            }
        }
    }
}

void TQorBattleScene::DrawBattler(TQorgUnitItem& unit, bool actor) {
    TVantorBoard& board = FDraw.Board();
    // The side changes every two frames: timers 27 and 26 push by +FShakePower, 29 and 28 by
    // -FShakePower.
    const int shake =
        unit.FShakeTimer > 0 ? ((unit.FShakeTimer / 2) % 2 ? 1 : -1) * unit.FShakePower : 0;
    if (!actor) {
        TQorgMonsterItem& m = static_cast<TQorgMonsterItem&>(unit);
        const bool fading = !m.FPresent || m.FHp == 0;
        if (fading && m.FFadeTimer <= 0 && m.FLeaveTimer <= 0) {
            return;
        }
        // Hidden for two frames and shown for two while the blink timer runs.
        if (m.FBlinkTimer > 0 && (m.FBlinkTimer / 2) % 2 == 0) {
            return;
        }
        TVantorSheet& sheet = m.FFlashTimer > 0 ? m.FFlashPicture : m.FPicture;
        if (sheet.Width() == 0) {
            return;
        }
        const int timer = m.FLeaveTimer > 0 ? m.FLeaveTimer : m.FFadeTimer;
        // The opacity falls with the timer that is running, the leave timer first: with half of
        // kMonsterFadeFrames left it is 127. A monster in the fight is drawn in full.
        sheet.SetOpacity(fading ? 255 * timer / kMonsterFadeFrames : 255);
        sheet.Tone().SetFlash(31, 31, 31, m.FFlashTimer > 0 ? std::min(31, m.FFlashColor) : 0,
                              true);
        FContext.Screen.ApplyScreenTone(sheet);
        board.DrawSheet(m.FPosition.X - sheet.Width() / 2 + shake,
                        m.FPosition.Y - sheet.Height() / 2, sheet.BoundsRect(), sheet);
        return;
    }
    TQorgPlayerItem& a = static_cast<TQorgPlayerItem&>(unit);
    const TQorAnimation2Item* look = FContext.DataBase.Animations2().Find(a.GetBattlerAnimation());
    const int x = a.FPosition.X + shake, y = a.FPosition.Y;
    bool drawn = false;
    if (look && FContext.Assets && look->Poses.Count() > 0) {
        // A pose beyond the ones the look defines falls back to its last one: with 12 poses, the
        // run-away pose 16 becomes 11.
        const int pose = std::clamp<int>(a.FPose, 0, look->Poses.Count() - 1);
        const TQorBattleMyCharacterItem& p = *look->Poses.ItemAt(pose);
        // Battle charsets: 48 x 48 cells, three per pose row. A missing one leaves the
        // plain figure below, so a game without battle looks still fights.
        if (FBattlerSheetName != p.FileName) {
            FBattlerSheet.SetAutoSize(true);
            FBattlerSheet.SetTransparent(true);
            FBattlerSheet.LoadFromFile(
                FContext.Assets->FindAssetFile(p.FileName, "BattleCharSet", ImageExtensions()),
                false);
            FBattlerSheetName = p.FileName;
        }
        if (FBattlerSheet.Width() >= 48) {
            const int speed = std::max(1, look->Speed);
            // At speed 2 a column stays for 4 frames, and the three columns repeat after 12.
            const int column = (a.FAnimationFrame / (speed * 2)) % 3;
            FBattlerSheet.Tone().SetFlash(
                31, 31, 31, a.FFlashTimer > 0 ? std::min(31, a.FFlashColor) : 0, true);
            FContext.Screen.ApplyScreenTone(FBattlerSheet);
            board.DrawSheet(x - 24, y - 24, TRect::Bounds(column * 48, p.Index * 48, 48, 48),
                            FBattlerSheet);
            drawn = true;
        }
    }
    if (!drawn) {
        // Without a battle charset the actor is a plain figure in its pose's colour.
        const bool down = a.FHp == 0;
        board.FillRectColor(down ? TRect::Bounds(x - 12, y + 4, 24, 10)
                                 : TRect::Bounds(x - 8, y - 16, 16, 32),
                            a.FFlashTimer > 0 ? 248 : 200, a.FFlashTimer > 0 ? 248 : 168,
                            a.FFlashTimer > 0 ? 248 : 96);
    }
}

void TQorBattleScene::DrawAnimator(TAnimator& a) {
    if (!a.Play.Active()) {
        return;
    }
    TVantorBoard& board = FDraw.Board();
    const int frame = a.Play.Frame();
    const TQorAnimationItem* record = a.Graphic.Record();
    if (!record) {
        return;
    }
    // Screen animations and those without targets are drawn once in the middle, at 160, 120. An
    // animation for a whole side goes through the loop below but stops after its first target.
    if (a.ScreenOnly || a.WholeSide || a.Targets.empty()) {
        if (a.ScreenOnly || a.Targets.empty()) {
            a.Graphic.DrawFrame(board, 160, a.OnActors, frame, 120);
            return;
        }
    }
    for (TQorgUnitItem* u : a.Targets) {
        int y = u->FPosition.Y;
        // The record chooses the height: 0 is 24 pixels above the unit's centre, 2 is 24 below,
        // and other values are level with it.
        if (record->Position == 0) {
            y -= 24;
        } else if (record->Position == 2) {
            y += 24;
        }
        a.Graphic.DrawFrame(board, u->FPosition.X, a.OnActors, frame, y);
        if (a.WholeSide) {
            break;
        }
    }
}

void TQorBattleScene::DrawPopup(const TQorgUnitItem& unit, int x, int y) {
    TQorSystemGraphic& graphic = FContext.System.SystemGraphic();
    TVantorBoard& board = FDraw.Board();
    // The number rises then settles as its timer runs down.
    const int lift = std::max(0, (unit.FPopupTimer - 96) / 8);
    std::string text =
        unit.FPopupText.empty() ? std::to_string(std::abs(unit.FPopupValue)) : unit.FPopupText;
    // The sheet is just scratch space that is filled anew for each drawing, so writing to it does
    // not change the unit's state in the battle.
    TVantorSheet& sheet = const_cast<TQorgUnitItem&>(unit).FPopupSheet;
    if (sheet.Width() != 64) {
        sheet.SetSize(64, 16);
    }
    sheet.FillRect(sheet.BoundsRect(), 0);
    sheet.AdoptColors(graphic.System());
    sheet.SetTransparent(true);
    graphic.DrawText(sheet, 0, 0, unit.FPopupText.empty() ? unit.FPopupColor : 0, text);
    // Characters count as 6 pixels wide, so "120" is 18 wide and starts 9 to the left of x. The
    // sheet of 64 pixels has room for ten of them.
    const int width = 6 * static_cast<int>(text.size());
    board.DrawSheet(x - width / 2, y - lift, sheet.BoundsRect(), sheet);
}

// Writes nothing outside the battle scene, so the keys are then missing from the output. State ids
// are the list positions plus 1.
void TQorBattleScene::DumpState(nlohmann::json& out) const {
    if (FContext.System.Scene != kSceneBattle) {
        return;
    }
    nlohmann::json monsters = nlohmann::json::array();
    for (int i = 0; i < FMonsters.Count(); ++i) {
        const TQorgMonsterItem& m = *FMonsters.Member(i);
        nlohmann::json states = nlohmann::json::array();
        for (size_t s = 0; s < m.FStateTurns.size(); ++s) {
            if (m.FStateTurns[s] > 0) {
                states.push_back(static_cast<int>(s) + 1);
            }
        }
        monsters.push_back({{"id", m.FMonsterId}, {"hp", m.FHp}, {"states", states}});
    }
    out["troop"] = FTroopId;
    out["monsters"] = std::move(monsters);
    out["turn"] = FContext.Party.FBattleTurns;
}
