#pragma once

#include <cstdint>

class TQorgCommandTable;
struct TCommandWorld;

// The commands that act on the map and its characters, the screen, pictures, music and sound,
// that call another scene, and those that only act inside a battle.
void RegisterMapCommands(TQorgCommandTable& table, TCommandWorld& world);

// The inn's question waits in the message window (the field's script host asks).
bool InnQuestionPending(const TCommandWorld& world);
// Once the window has closed: clears the question and, for the answer "stay", takes the price
// from the gold and lets the party rest.
void SettleInnQuestion(TCommandWorld& world);

// Codes of the commands registered here.
namespace MapCode {
inline constexpr int32_t kForceFlee = 1006;
inline constexpr int32_t kVehicleGraphic = 10650;
inline constexpr int32_t kSystemMusic = 10660;
inline constexpr int32_t kSystemSound = 10670;
inline constexpr int32_t kSystemGraphic = 10680;
inline constexpr int32_t kScreenTransition = 10690;
inline constexpr int32_t kStartBattle = 10710;
inline constexpr int32_t kOpenShop = 10720;
inline constexpr int32_t kInn = 10730;
inline constexpr int32_t kNameInput = 10740;
inline constexpr int32_t kTransfer = 10810;
inline constexpr int32_t kMemorizePlace = 10820;
inline constexpr int32_t kRecallPlace = 10830;
inline constexpr int32_t kRideVehicle = 10840;
inline constexpr int32_t kVehiclePlace = 10850;
inline constexpr int32_t kEventPlace = 10860;
inline constexpr int32_t kSwapEvents = 10870;
inline constexpr int32_t kTerrainId = 10910;
inline constexpr int32_t kEventId = 10920;
inline constexpr int32_t kEraseScreen = 11010;
inline constexpr int32_t kShowScreen = 11020;
inline constexpr int32_t kTintScreen = 11030;
inline constexpr int32_t kFlashScreen = 11040;
inline constexpr int32_t kShakeScreen = 11050;
inline constexpr int32_t kPanScreen = 11060;
inline constexpr int32_t kWeather = 11070;
inline constexpr int32_t kShowPicture = 11110;
inline constexpr int32_t kMovePicture = 11120;
inline constexpr int32_t kErasePicture = 11130;
inline constexpr int32_t kMapAnimation = 11210;
inline constexpr int32_t kPartyVisibility = 11310;
inline constexpr int32_t kFlashCharacter = 11320;
inline constexpr int32_t kMoveRoute = 11330;
inline constexpr int32_t kWaitMoves = 11340;
inline constexpr int32_t kCancelMoves = 11350;
inline constexpr int32_t kPlayMusic = 11510;
inline constexpr int32_t kFadeOutMusic = 11520;
inline constexpr int32_t kMemorizeMusic = 11530;
inline constexpr int32_t kPlayMemorizedMusic = 11540;
inline constexpr int32_t kPlaySound = 11550;
inline constexpr int32_t kPlayMovie = 11560;
inline constexpr int32_t kChangeChipSet = 11710;
inline constexpr int32_t kChangePanorama = 11720;
inline constexpr int32_t kEncounterSteps = 11740;
inline constexpr int32_t kReplaceTile = 11750;
inline constexpr int32_t kTeleportTarget = 11810;
inline constexpr int32_t kAllowTeleport = 11820;
inline constexpr int32_t kEscapeTarget = 11830;
inline constexpr int32_t kAllowEscape = 11840;
inline constexpr int32_t kCallSave = 11910;
inline constexpr int32_t kAllowSave = 11930;
inline constexpr int32_t kCallMenu = 11950;
inline constexpr int32_t kAllowMenu = 11960;
inline constexpr int32_t kGameOver = 12420;
inline constexpr int32_t kReturnToTitle = 12510;
inline constexpr int32_t kEnemyHp = 13110;
inline constexpr int32_t kEnemySp = 13120;
inline constexpr int32_t kEnemyState = 13130;
inline constexpr int32_t kShowEnemy = 13150;
inline constexpr int32_t kBattleBackground = 13210;
inline constexpr int32_t kBattleAnimation = 13260;
inline constexpr int32_t kEndBattle = 13410;
} // namespace MapCode
