/*
 * Runs the map on which the party walks. Each frame moves the characters, timers, effects,
 * pictures and main script forward, then carries out a waiting transfer, and drawing stacks the
 * results from the ground up to the screen frame. The world object presents events, party and
 * vehicles as one indexed list, while the scene acts as host to the map and the party and answers
 * their questions about events. Other scenes are entered by writing a number into the shared
 * system object, which Update checks at its end. Battle, inn and game over run their own fades and
 * waits inside the call.
 */
#include "scenes/LS_Field.h"

#include "audio/Harmony.h"
#include "base/Helpers.h"
#include "data/DataBaseObj.h"
#include "data/LD_Map.h"
#include "data/LD_MapTree.h"
#include "engine/AssetLookup.h"
#include "engine/MultiInput.h"
#include "game/GR_CharSet.h"
#include "game/GR_ChipSet.h"
#include "game/LGD_CmnEvent.h"
#include "game/LGD_Event.h"
#include "game/LGD_MapGenerator.h"
#include "game/LGD_Panorama.h"
#include "game/LGD_PartyInfo.h"
#include "game/LGD_Picture.h"
#include "game/LGD_Player.h"
#include "game/LGD_Screen.h"
#include "game/LGD_Scripter.h"
#include "game/LGD_Ship.h"
#include "game/LGD_System.h"
#include "gfx/VantorDraw.h"
#include "ui/MessageWindow.h"

#include <algorithm>
#include <stdexcept>

namespace {

// As the teleport erase setting, this value makes a transfer skip both the erase and the show.
constexpr uint8_t kNoTransition = 20;
constexpr int kFieldFadeStep = 10;
constexpr int kInnFadeStep = 3;
constexpr int kInnMusicFadeMs = 800;
// Bounds the wait in Rest, so music that never reports its end cannot hold the game there.
constexpr int kInnFrameLimit = 600;
// The message window closes within 7 updates; a few more cover a window still opening.
constexpr int kCloseFrameLimit = 30;

} // namespace

// ---- the events

int TQorgFieldEvents::Count() const {
    return FEvents.Count();
}

TQorgCharacter& TQorgFieldEvents::Character(int index) {
    return FEvents.ItemAt(index);
}

// An event without a page is not drawn, not started and not found by EventWithPageAt.
bool TQorgFieldEvents::HasPage(int index) const {
    return FEvents.ItemAt(index).Page() != nullptr;
}

int TQorgFieldEvents::Trigger(int index) const {
    return FEvents.ItemAt(index).Trigger();
}

bool TQorgFieldEvents::Start(int index, bool byActionKey) {
    TQorgEventItem& event = FEvents.ItemAt(index);
    event.Start();
    // The event itself may refuse to start. The action key mark is set only after it did, so a
    // refusal leaves the old mark untouched.
    if (!event.Started()) {
        return false;
    }
    event.SetByActionKey(byActionKey);
    return true;
}

bool TQorgFieldEvents::AnyStarted() const {
    return FEvents.AnyStarted();
}

void TQorgFieldEvents::RefreshPages() {
    FEvents.RefreshAll();
}

// Runs only the parallel common events. Those that start by themselves are merely reported,
// through CommonEventReady.
void TQorgFieldEvents::UpdateCommonEvents() {
    FCommonEvents.UpdateParallel();
}

bool TQorgFieldEvents::CommonEventReady() const {
    return FCommonEvents.AnyAutorunReady();
}

// ---- the world

TFieldWorld::TFieldWorld(TQorgMap& map, TQorDataBase& dataBase, TQorCharSetGraphic& charSets,
                         TQorChipSetGraphic& chipSetGraphic, TQorgScreen& screen)
    : FMap(map), FDataBase(dataBase), FCharSets(charSets), FChipSetGraphic(chipSetGraphic),
      FScreen(screen) {}

// Keeps bare pointers and owns none of them, so the objects must outlive their use here. Null is
// allowed for each one, and the queries below test for it. The vehicle order boat, ship, airship
// also fixes their order in CharacterAt.
void TFieldWorld::Attach(TQorgParty* party, TQorgShip* boat, TQorgShip* ship, TQorgShip* airship,
                         TFieldEvents* events, const TQorgScripter* scripter) {
    FParty = party;
    FVehicles[0] = boat;
    FVehicles[1] = ship;
    FVehicles[2] = airship;
    FEvents = events;
    FScripter = scripter;
}

int TFieldWorld::Width() const {
    return FMap.Width();
}
int TFieldWorld::Height() const {
    return FMap.Height();
}
bool TFieldWorld::LoopsX() const {
    return FMap.LoopsX();
}
bool TFieldWorld::LoopsY() const {
    return FMap.LoopsY();
}
bool TFieldWorld::IsValid(int x, int y) const {
    return FMap.IsValid(x, y);
}
int TFieldWorld::WrapX(int x) const {
    return FMap.WrapX(x);
}
int TFieldWorld::WrapY(int y) const {
    return FMap.WrapY(y);
}
int TFieldWorld::ScrollX() const {
    return FMap.ScrollX();
}
int TFieldWorld::ScrollY() const {
    return FMap.ScrollY();
}

bool TFieldWorld::IsPassable(int x, int y, int32_t exceptId, int dirBit) const {
    return FMap.IsPassable(x, y, exceptId, dirBit);
}

uint8_t TFieldWorld::UpperChipFlags(int chip) const {
    const TQorChipSetItem* chipSet = FMap.ChipSet();
    // The caller counts upper chips from 0, and the base shifts that to the numbering of the chip
    // set's table. Without a chip set no flags are reported.
    return chipSet ? static_cast<uint8_t>(chipSet->UpperPassOf(kUpperChipBase + chip)) : 0;
}

int TFieldWorld::TerrainIdAt(int x, int y) const {
    const TQorChipSetItem* chipSet = FMap.ChipSet();
    const int tile = FMap.LowerTile(x, y);
    // The tile is tested before the lookup because a negative number is no index into the terrain
    // table. Both failures give terrain 0.
    return chipSet && tile >= 0 ? chipSet->TerrainOf(tile) : 0;
}

int TFieldWorld::BushDepthOf(int terrainId) const {
    const TQorGroundItem* ground = FDataBase.Grounds().Find(terrainId);
    return ground ? ground->BushDepth : 0;
}

int TFieldWorld::VehicleCount() const {
    int n = 0;
    for (const TQorgShip* v : FVehicles) {
        // Only vehicles on the party's map count, so the number of characters changes when the
        // party or a vehicle goes to another map.
        n += v && FParty && v->MapId() == FParty->MapId() ? 1 : 0;
    }
    return n;
}

TQorgShip* TFieldWorld::VehicleAt(int n) const {
    for (TQorgShip* v : FVehicles) {
        // The decrement comes last in the chain, so n counts down only for vehicles on the party's
        // map. With the boat elsewhere and the other two here, n = 1 passes over the ship, reaches
        // 0 and returns the airship. A negative n matches nothing and gives null.
        if (v && FParty && v->MapId() == FParty->MapId() && n-- == 0) {
            return v;
        }
    }
    return nullptr;
}

// CharacterAt uses the same layout: events first, then the party, then the vehicles on its map.
// Five events and two such vehicles make 8, with the party at index 5 and the vehicles at 6 and 7.
// Without a party only the events count.
int TFieldWorld::CharacterCount() const {
    const int events = FEvents ? FEvents->Count() : 0;
    return events + (FParty ? 1 + VehicleCount() : 0);
}

TQorgCharacter& TFieldWorld::CharacterAt(int index) {
    const int events = FEvents ? FEvents->Count() : 0;
    if (index >= 0 && index < events) {
        return FEvents->Character(index);
    }
    if (FParty && index == events) {
        return *FParty;
    }
    if (TQorgShip* vehicle = VehicleAt(index - events - 1); vehicle && index > events) {
        return *vehicle;
    }
    // Reached for a negative index, one past the end, or one beyond the events when there is no
    // party. Callers must stay below a freshly read CharacterCount.
    throw std::runtime_error(kAssertField);
}

TPoint TFieldWorld::PartyTile() const {
    return FParty ? TPoint{FParty->X(), FParty->Y()} : TPoint{};
}

bool TFieldWorld::ForegroundEventRunning() const {
    return FScripter && FScripter->IsRunning();
}

void TFieldWorld::RefreshEventPages() {
    if (FEvents) {
        FEvents->RefreshPages();
    }
}

// Null tells the caller that no map is set up, although the graphic object itself exists all the
// time.
TQorChipSetGraphic* TFieldWorld::ChipSetGraphic() {
    return FMap.ChipSet() ? &FChipSetGraphic : nullptr;
}

TMapTone TFieldWorld::ScreenTone() const {
    const TScreenTint tint = FScreen.Tint();
    return {tint.Red, tint.Green, tint.Blue, tint.Gray};
}

int TFieldWorld::ShakeX() const {
    return FScreen.ShakeX();
}

int TFieldWorld::ShakeY() const {
    return FScreen.ShakeY();
}

// ---- the scene

TQorFieldScene::TQorFieldScene(const TFieldContext& context)
    : TQorScene(context.Draw, context.Input), FContext(context) {
    // The map and the party get this scene as their host, so it must not move or be destroyed
    // while they can still call it.
    FContext.Map.SetHost(this);
    FContext.Party.SetHost(this);
    FContext.Party.SetVehicles(&FContext.Boat, &FContext.Ship, &FContext.Airship);
    for (TQorgShip* v : {&FContext.Boat, &FContext.Ship, &FContext.Airship}) {
        v->SetParty(&FContext.Party);
    }
    // The world has neither party nor vehicles until this call. Events may be null here, which the
    // scene tests before each use.
    FContext.World.Attach(&FContext.Party, &FContext.Boat, &FContext.Ship, &FContext.Airship,
                          FContext.Events, FContext.Scripter);
}

// Drops a waiting transfer, and the cleared FShown makes the next Update fade in. The loaded frame
// picture is kept, so it need not be read again.
void TQorFieldScene::Reset() {
    TQorScene::Reset();
    FShown = false;
    FTransferPending = false;
    FTransferMap = FTransferX = FTransferY = FTransferDirection = 0;
    FForceDraw = false;
}

void TQorFieldScene::UpdateCharacters() {
    TFieldWorld& world = FContext.World;
    // All marks are cleared in a pass of their own, so a mark set while the characters update is
    // not wiped later in the same pass.
    for (int i = 0; i < world.CharacterCount(); ++i) {
        world.CharacterAt(i).SetProcessed(false);
    }
    if (FContext.Events) {
        FContext.Events->UpdateCommonEvents();
    }
    // An event may erase another or change the list: the count is read every time.
    for (int i = 0; i < world.CharacterCount(); ++i) {
        world.CharacterAt(i).Update();
    }
}

void TQorFieldScene::Update() {
    TQorgSystem& system = FContext.System;
    // FShown is false after a reset and after leaving for another scene, so the fade in happens
    // once for each return to the field.
    if (!FShown) {
        FadeIn(kFieldFadeStep);
        FShown = true;
    }
    TQorMessageWindow& window = FContext.MessageWindow;
    // A window already closing is not reused: the next message opens it with its animation
    // (only a message in the very frame it was dismissed still finds it open).
    if (window.CloseStage() > 0) {
        window.ForgetOpen();
    }
    UpdateCharacters();
    if (window.Exists()) {
        window.Update();
    }
    FContext.PartyInfo.TickTimers();
    FContext.Screen.Update();
    FContext.Pictures.UpdateAll();
    if (FContext.Scripter) {
        FContext.Scripter->RunMain();
    }
    FContext.Panorama.Update();
    // Comes after the characters and the main script, so a transfer requested by either is carried
    // out in this same frame, when no pass over the characters is under way.
    ProcessTransfer();
    if (window.CloseStage() == 7) {
        // Makes sure the frame in which the closing reaches stage 7 is drawn even when the game
        // runs late. Draw takes the flag back.
        FForceDraw = true;
    }
    // Something earlier in this frame asked for another scene. Clearing FShown makes the field
    // fade in when it comes back.
    if (system.Scene != 0) {
        FadeOut(kFieldFadeStep);
        FShown = false;
    } else if (FContext.TestPlay && FDraw.KeyHeld(TKey::F9)) {
        // Set after the fade test, so opening scene 8 with F9 neither fades out nor clears FShown
        // in this Update. A scene requested earlier in the frame takes precedence.
        system.Scene = 8;
    }
}

void TQorFieldScene::Draw() {
    FForceDraw = false; // drawn: a late frame may be skipped again
    TVantorBoard& board = FDraw.Board();
    if (!FContext.Map.ChipSet()) {
        // No map is set up yet (the first transfer of a game erases a screen without one).
        board.Clear();
        return;
    }
    TFieldWorld& world = FContext.World;
    TQorgParty& party = FContext.Party;
    TQorgShip& airship = FContext.Airship;
    // The lists are members and are filled anew on every draw. They hold pointers valid for this
    // frame only.
    for (auto& list : FLayers) {
        list.clear();
    }
    if (TFieldEvents* events = FContext.Events) {
        for (int i = 0; i < events->Count(); ++i) {
            TQorgCharacter& e = events->Character(i);
            if (e.Active() && events->HasPage(i) && e.IsOnScreen()) {
                // The clamp keeps an unexpected layer number inside the array of three lists.
                FLayers[std::clamp(e.Layer(), 0, 2)].push_back(&e);
            }
        }
    }
    // The party goes in without a test of layer or screen, unlike the events and vehicles.
    FLayers[kLayerSame].push_back(&party);
    for (TQorgShip* v : {&FContext.Boat, &FContext.Ship}) {
        if (v->IsOnScreen()) {
            FLayers[std::clamp(v->Layer(), 0, 2)].push_back(v);
        }
    }
    const bool airshipShown = airship.IsOnScreen();
    // A landed airship is sorted among the others. A flying one stays out of the lists and is
    // drawn later, over all characters.
    if (airshipShown && !airship.Flying()) {
        FLayers[std::clamp(airship.Layer(), 0, 2)].push_back(&airship);
    }
    const TQorgCharacter* partyPtr = &party;
    for (auto& list : FLayers) {
        // The order is layer, then screen height, then the party after its equals, then left to
        // right. With the party and an event both at y 120, the event is drawn first and the party
        // over it, whichever is further left. Full ties keep the order of insertion, which the
        // stable sort guarantees.
        std::stable_sort(list.begin(), list.end(),
                         [partyPtr](const TQorgCharacter* a, const TQorgCharacter* b) {
                             if (a->Layer() != b->Layer()) {
                                 return a->Layer() < b->Layer();
                             }
                             if (a->ScreenY() != b->ScreenY()) {
                                 return a->ScreenY() < b->ScreenY();
                             }
                             const bool aParty = a == partyPtr, bParty = b == partyPtr;
                             if (aParty != bParty) {
                                 return bParty;
                             }
                             return a->ScreenX() < b->ScreenX();
                         });
    }

    const int shakeX = world.ShakeX(), shakeY = world.ShakeY();
    FContext.Map.DrawViewBelowCharacters(board, shakeX, shakeY, world.ScreenTone());
    for (TQorgCharacter* c : FLayers[kLayerBelow]) {
        c->Draw(board);
    }
    // Band by band down the screen, so characters lower on it are drawn over higher ones.
    const int py = (FContext.Map.ScrollY() / 16) % 16;
    for (int band = -1; band <= 16; ++band) {
        const int top = 16 * band - py;
        for (TQorgCharacter* c : FLayers[kLayerSame]) {
            const int y = c->ScreenY();
            // Open at the top and closed at the bottom, so no height falls into two bands and
            // nobody is drawn twice. With py = 9 the bands together cover heights above -25 up to
            // 263, and a character outside them is not drawn.
            if (y > top && y <= top + 16) {
                c->Draw(board);
            }
        }
    }
    // Must follow the bands, so that these tiles cover the characters on the party's level but not
    // those of the layer above.
    FContext.Map.DrawAboveCharacters(board);
    for (TQorgCharacter* c : FLayers[kLayerAbove]) {
        c->Draw(board);
    }
    if (airshipShown && airship.Flying()) {
        airship.Draw(board);
    }

    // From here on each step covers the one before: weather, pictures, animation, message window,
    // timers and finally the frame.
    FContext.Screen.DrawWeather(board);
    FContext.Pictures.DrawAll(board, shakeX, shakeY, FContext.Screen.Flash());
    FContext.Screen.DrawAnimation(board);
    if (FContext.MessageWindow.Exists()) {
        FContext.MessageWindow.Draw();
    }
    DrawTimers(board);
    DrawFrame(board);
}

void TQorFieldScene::DrawFrame(TVantorBoard& board) {
    const TQorSystem& settings = FContext.DataBase.System();
    if (settings.ShowFrame != 1 || settings.FrameName.empty()) {
        return;
    }
    // The picture is loaded only when its name changes. An empty name has already returned above,
    // so the name emptied by a failed load never passes for a loaded one.
    if (FFrameName != settings.FrameName) {
        FFrameName.clear(); // a failed load is tried again next frame, and raises again
        FFrameSheet.Clear();
        FFrameSheet.SetSize(TVantorDraw::kScreenWidth, TVantorDraw::kScreenHeight);
        FFrameSheet.LoadFromFile(
            FContext.Assets.FindAssetFile(settings.FrameName, "Frame", ImageExtensions()), true);
        FFrameSheet.SetTransparent(true);
        FFrameName = settings.FrameName;
    }
    board.DrawSheet(0, 0,
                    TRect::Bounds(0, 0, TVantorDraw::kScreenWidth, TVantorDraw::kScreenHeight),
                    FFrameSheet);
}

void TQorFieldScene::DrawTimers(TVantorBoard& board) {
    const TQorMessageWindow& window = FContext.MessageWindow;
    // While a message window with position 0 exists, the timers are drawn at y 220 instead of 4.
    const int y = window.Exists() && window.Position() == 0 ? 220 : 4;
    TQorSystemGraphic& graphic = FContext.System.SystemGraphic();
    const TQorgTimer& first = FContext.PartyInfo.Timer(1);
    if (first.Visible) {
        graphic.DrawTimer(board, 4, y, first.Frames);
    }
    const TQorgTimer& second = FContext.PartyInfo.Timer(2);
    if (second.Visible) {
        graphic.DrawTimer(board, 276, y, second.Frames);
    }
}

TPoint TQorFieldScene::TransitionCentre() const {
    return {FContext.Party.ScreenX(), FContext.Party.ScreenY()};
}

void TQorFieldScene::CloseMessageWindow() {
    if (FContext.MessageWindow.Exists()) {
        // Removes the window at once, without the closing animation that CheckGameOver plays.
        FContext.MessageWindow.Release();
    }
}

// ---- transfers

void TQorFieldScene::RequestTransfer(int32_t mapId, int x, int y, int direction) {
    // Only notes the target; the party moves in ProcessTransfer. A second request before that
    // replaces the first.
    FTransferPending = true;
    FTransferMap = mapId;
    FTransferX = x;
    FTransferY = y;
    FTransferDirection = direction;
}

void TQorFieldScene::ProcessTransfer() {
    TQorgParty& party = FContext.Party;
    // While the party is still getting off a vehicle the request stays pending, and the next
    // Update tries again.
    if (!FTransferPending || party.Disembarking()) {
        return;
    }
    CloseMessageWindow();
    const uint8_t erase = FContext.System.TeleportEraseTransition();
    // Decided once, before the loop, so that the show at the end matches the erase here. On a
    // screen that is already dark, neither is done.
    const bool wasShown = FDraw.Board().Brightness() > 0 && erase != kNoTransition;
    if (wasShown) {
        party.ResetAnimation();
        EraseScreen(erase);
    }
    // An event run by the pass below may ask for another transfer at once.
    while (FTransferPending) {
        // Cleared before the party is placed. A request made during this round then survives and
        // brings another round, where clearing it later would lose it.
        FTransferPending = false;
        const int32_t before = party.MapId();
        party.SetPosition(FTransferMap, FTransferX, FTransferY);
        // A move within the same map keeps its pictures, flash and animation; only a real change
        // of map ends them.
        if (party.MapId() != before) {
            FContext.Screen.EndFlash();
            FContext.Pictures.EraseAll();
            FContext.Screen.EndAnimation();
        }
        if (!wasShown) {
            party.ResetAnimation();
        }
        // Requests count directions from 1 and the party from 0, so 3 becomes 2. A value outside 1
        // to 4, such as 0, keeps the way the party faces.
        if (FTransferDirection >= 1 && FTransferDirection <= 4) {
            party.SetDirection(FTransferDirection - 1);
            party.UpdateFacing();
        }
        // The characters get one pass at the new place before the screen is shown again.
        UpdateCharacters();
        FDraw.ResetTiming();
    }
    if (wasShown) {
        ShowScreen(FContext.System.TeleportShowTransition());
    }
}

// ---- battle, inn, game over

void TQorFieldScene::CallBattle() {
    TQorgSystem& system = FContext.System;
    TBattleSetup& battle = FContext.Battle;
    CloseMessageWindow();
    if (system.BattleStartEraseTransition() != kNoTransition) {
        FContext.Party.ResetAnimation();
    }
    FrameStep();
    // Must be saved before the battle music starts, since that replaces the current music.
    system.BeforeBattleMusic = system.CurrentMusic;
    HarmonyStopSounds(); // the map's sound effects end where the battle begins
    system.PlaySound(TSoundKind::BattleStart);
    system.PlayMusic(system.BattleMusic());
    system.FaceName.clear();
    system.LoadFace();
    battle.FromShownScreen = false;
    // On a dark screen there is nothing to flash or erase, and the battle learns from
    // FromShownScreen which case it was.
    if (FDraw.Board().Brightness() > 0) {
        Flash();
        battle.FromShownScreen = true;
        EraseScreen(system.BattleStartEraseTransition());
    }
    system.Scene = 2;
    // A formation already chosen is kept; chance decides only when it is 0 and a terrain is known.
    if (battle.Formation == 0 && battle.TerrainId >= 1) {
        const TQorGroundItem* ground = FContext.DataBase.Grounds().Find(battle.TerrainId);
        if (ground) {
            const int32_t f = ground->SpecialFlags;
            // The four chances are tried in order, each with its own roll and only after the
            // earlier ones failed. With chances of 30 and 50 and an even Random, formation 1 comes
            // up in 30% of battles and formation 2 in half of the other 70%, or 35%. If all fail,
            // the formation stays 0.
            if ((f & TQorGroundItem::kSpecial1) && Random(100) < ground->SpecialChance1) {
                battle.Formation = 1;
            } else if ((f & TQorGroundItem::kSpecial2) && Random(100) < ground->SpecialChance2) {
                battle.Formation = 2;
            } else if ((f & TQorGroundItem::kSpecial3) && Random(100) < ground->SpecialChance3) {
                battle.Formation = 3;
            } else if ((f & TQorGroundItem::kSpecial4) && Random(100) < ground->SpecialChance4) {
                battle.Formation = 4;
            }
        }
    }
}

void TQorFieldScene::Rest() {
    TQorgSystem& system = FContext.System;
    // A copy, taken before the inn music replaces the current music, so the map's tune can be
    // started again at the end.
    const TQorMusic remembered = system.CurrentMusic;
    system.FadeOutMusic(kInnMusicFadeMs);
    CloseMessageWindow();
    FContext.Party.ResetAnimation();
    FadeOut(kInnFadeStep);
    system.PlayMusic(system.InnMusic());
    // The members recover while the screen is dark. A slot may be null and is passed over.
    for (int i = 0; i < FContext.PartyInfo.MemberCount(); ++i) {
        if (TQorgPlayerItem* member = FContext.PartyInfo.Member(i)) {
            member->FullRecover();
        }
    }
    // Waits for the inn music to end. MusicPlaying may be unset, and then there is no wait at all.
    for (int frame = 0; frame < kInnFrameLimit && FContext.MusicPlaying && FContext.MusicPlaying();
         ++frame) {
        FrameStep();
    }
    system.PlayMusic(remembered);
    FadeIn(kInnFadeStep);
}

void TQorFieldScene::CheckGameOver() {
    TQorgPartyInfo& info = FContext.PartyInfo;
    // An empty party has nobody who could have fallen, so it does not end the game.
    if (info.MemberCount() == 0) {
        return;
    }
    for (int i = 0; i < info.MemberCount(); ++i) {
        // One living member is enough to go on. A null slot does not count as living.
        if (const TQorgPlayerItem* member = info.Member(i); member && member->IsAlive()) {
            return;
        }
    }
    TQorgSystem& system = FContext.System;
    TQorMessageWindow& window = FContext.MessageWindow;
    // Only on the field itself is the window closed with its animation. Update is not driving the
    // window during this call, so the loop does it, up to the frame limit.
    if (system.Scene == 0 && window.Exists()) {
        window.Close();
        for (int frame = 0; frame < kCloseFrameLimit && window.Exists(); ++frame) {
            window.Update();
            FrameStep();
        }
    }
    system.PlayMusic(system.GameOverMusic());
    system.Scene = 7;
    FadeOut(kInnFadeStep);
}

// ---- hosts

int32_t TQorFieldScene::PartyMapId() const {
    return FContext.Party.MapId();
}

int TQorFieldScene::PartyX() const {
    return FContext.Party.X();
}

int TQorFieldScene::PartyY() const {
    return FContext.Party.Y();
}

void TQorFieldScene::GenerateMap(TQorMap& map, const TQorChipSetGraphic& chipSet, int partyX,
                                 int partyY) {
    GenerateMapLayers(map, FContext.MapTree, chipSet, partyX, partyY);
}

void TQorFieldScene::MapEntered(int viewOffsetX, int viewOffsetY) {
    // Every sheet the map's pages may show is loaded now, so a missing one fails on entering
    // the map rather than in the middle of a scene; sheets of earlier maps make room.
    TQorCharSetGraphic& sheets = FContext.World.CharSets();
    sheets.SetTransparent(true);
    // The order matters: everything is marked idle, the sheets this map needs are acquired, and
    // only then are those still idle purged. Purging earlier would throw out sheets that both maps
    // use.
    sheets.MarkAllIdle();
    const TQorEvent& events = FContext.MapFile.Events;
    for (int i = 0; i < events.Count(); ++i) {
        const TQorEventPage& pages = events.ItemAt(i)->Pages;
        for (int j = 0; j < pages.Count(); ++j) {
            // A page may have no sheet name, and then there is nothing to load.
            if (const std::string& name = pages.ItemAt(j)->CharSetName; !name.empty()) {
                sheets.Acquire(name);
            }
        }
    }
    sheets.Purge();
    // The loop above acquires only the sheets of events, so the party's graphic is renewed after
    // the purge.
    FContext.Party.RefreshGraphic();
    FContext.Party.SetPanX(viewOffsetX);
    FContext.Party.SetPanY(viewOffsetY);
}

// The layer must match exactly: with sameLayer false, only events below or above the party's level
// are started, not those on it.
bool TQorFieldScene::StartEventsAt(int x, int y, bool sameLayer, int trigger, bool byActionKey) {
    TFieldEvents* events = FContext.Events;
    if (!events) {
        return false;
    }
    bool started = false;
    for (int i = 0; i < events->Count(); ++i) {
        const TQorgCharacter& e = events->Character(i);
        if (e.Active() && events->HasPage(i) && e.X() == x && e.Y() == y &&
            (e.Layer() == kLayerSame) == sameLayer && events->Trigger(i) == trigger) {
            // Start stands first so that it runs for each matching event. With the operands
            // swapped, the first success would keep the others from starting.
            started = events->Start(i, byActionKey) || started;
        }
    }
    return started;
}

// Here false means any layer, unlike the layer argument of StartEventsAt, where false leaves out
// the party's own level.
bool TQorFieldScene::EventWithPageAt(int x, int y, bool sameLayerOnly) const {
    TFieldEvents* events = FContext.Events;
    if (!events) {
        return false;
    }
    for (int i = 0; i < events->Count(); ++i) {
        const TQorgCharacter& e = events->Character(i);
        if (e.Active() && events->HasPage(i) && e.X() == x && e.Y() == y &&
            (!sameLayerOnly || e.Layer() == kLayerSame)) {
            return true;
        }
    }
    return false;
}

// True when a common event is ready to run by itself or a map event has been started. Without
// events nothing can be waiting.
bool TQorFieldScene::EventsWaiting() const {
    return FContext.Events &&
           (FContext.Events->CommonEventReady() || FContext.Events->AnyStarted());
}

bool TQorFieldScene::MessageWindowExists() const {
    return FContext.MessageWindow.Exists();
}

bool TQorFieldScene::WalkThroughHeld() const {
    // Outside test play the key has no effect.
    return FContext.TestPlay && FContext.Input.IsHeld(TButton::CtrlKey);
}
