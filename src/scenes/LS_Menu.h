#pragma once

#include "engine/GameScenes.h"
#include "game/LGD_System.h"
#include "ui/GameWindows.h"
#include "ui/MenuWindows.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TMultiInput;
class TQorDataBase;
class TQorItemItem;
class TQorSkillItem;
class TQorgPartyInfo;
class TQorgPlayer;
class TQorgPlayerItem;
class TQorgTeleport;
class TQorgTeleportItem;
class TQorgUnitItem;
class TVantorDraw;

// What the menu asks of the game around it; the main window answers.
class TMenuHost {
public:
    virtual ~TMenuHost() = default;
    virtual void PlaySound(TSoundKind kind) = 0;
    virtual void PlaySound(const TQorSound& sound) = 0; // a skill's or an animation's own
    virtual void FadeOutMusic(int ms) = 0;
    // The map's events re-check their pages (a switch was turned on).
    virtual void RefreshMapEvents() = 0;
    // The map's party character takes the new leader's graphic.
    virtual void RefreshPartyGraphic() = 0;
    // Leaves any vehicle and moves the party to the target (teleport and escape).
    virtual void TeleportParty(const TQorgTeleportItem& target) = 0;
    virtual std::string MapName(int32_t mapId) const = 0;
    // The field fades in at this step after a teleport or an escape.
    virtual void FieldFadeIn(double step) = 0;
    // Scene 5 in save mode, returning to the menu afterwards.
    virtual void OpenSaveScene() = 0;
    // The save scene no longer returns to the menu.
    virtual void ClearSaveFromMenu() = 0;
};

// Everything the menu works with; all borrowed.
struct TMenuContext {
    TVantorDraw& Draw;
    TMultiInput& Input;
    TWindowContext& Windows;
    TQorgSystem& System;
    TQorDataBase& DataBase;
    TQorgPlayer& Players;
    TQorgPartyInfo& PartyInfo;
    TQorgTeleport& Teleport;
};

// The menu's screens, the values of FScreen.
enum class TMenuScreen : uint8_t {
    Main,
    Item,
    ItemTarget,
    Skill,
    SkillTarget,
    Teleport,
    Equipment,
    Quit,
    Status,
    Order
};

// Row code of the quit entry that always ends the command list.
inline constexpr int32_t kMenuQuitCode = -1;

// Scene 1: the main menu opened from the map.
class TQorMenuScene final : public TQorScene, private TItemListSource, private TSkillListSource {
public:
    TQorMenuScene(const TMenuContext& context, std::unique_ptr<TMenuHost> host);
    ~TQorMenuScene() override;

    void Reset() override;
    void Update() override;
    void Draw() override;
    // The screen, the command cursor, the member chosen, the item or skill in use and, per
    // screen, its list cursor.
    void DumpState(nlohmann::json& out) const override;

    bool Opened() const { return FOpened; }
    TMenuScreen Screen() const { return FScreen; }
    const std::vector<int32_t>& Commands() const { return FCommands; }
    TQorLabelWindow& CommandWindow() { return FCommandWindow; }
    TQorGoldWindow& GoldWindow() { return FGoldWindow; }
    TQorMenuStatusWindow1& PartyWindow() { return FStatus1; }
    TQorMenuStatusWindow2& TargetWindow() { return FStatus2; }
    TQorItemWindow& ItemWindow() { return FItemWindow; }
    TQorSkillWindow& SkillWindow() { return FSkillWindow; }
    TQorTeleportWindow& TeleportWindow() { return FTeleportWindow; }
    TQorEquipWindow& EquipWindow() { return FEquipWindow; }
    TQorEndWindow& EndWindow() { return FEndWindow; }
    TQorStatusViewWindow& StatusWindow() { return FStatusView; }
    TQorSortWindow& SortWindow() { return FSortWindow; }
    bool EquipListActive() const { return FEquipListActive; }

    // The medicine rule on one actor; true when anything changed.
    static bool ApplyMedicine(const TQorItemItem& item, TQorgPlayerItem& actor);
    // A skill from user applied to one target with its effect value; true when effective.
    static bool ApplySkill(const TQorSkillItem& skill, const TQorgUnitItem& user,
                           TQorgUnitItem& target);

private:
    // TItemListSource, TSkillListSource
    std::vector<TListEntry> ItemEntries(int actor) override;
    std::vector<TListEntry> SkillEntries(int actor) override;
    TActorStatusLine ActorStatus(int actor) override;

    void Open();
    void ChangeScreen(TMenuScreen screen);
    void BuildScreen();
    void ReleaseWindows();
    // The windows the current screen draws, in drawing order.
    std::vector<TQorWindow*> ScreenWindows();
    void FillBackground(std::vector<TQorWindow*> windows);
    void LeaveToMap(double step = 20);
    void LeaveByTeleport(const TQorgTeleportItem& target);
    std::vector<TMenuActorView> MemberViews() const;
    TMenuActorView View(const TQorgPlayerItem& actor, int slot) const;
    TQorgPlayerItem& ChosenMember() const;
    bool Decided() const;
    bool Cancelled() const;

    void BuildCommandWindow();
    void UpdateMain();
    void DecideCommand();
    void DecideMember();
    void UpdateItem();
    void UpdateTarget();
    void BuildTarget();
    bool UseItemOn(const TQorItemItem& item, int row);
    bool UseSkill(int row);
    void Pay();
    void SpecialSkill();
    void UpdateSkill();
    void UpdateTeleport();
    void BuildEquipment();
    void ShowEquipmentStats(bool preview);
    void UpdateEquipment();
    void UpdateQuit();
    void UpdateStatus();
    void UpdateOrder();
    // Left and right step through the members, wrapping; false when nothing moved.
    bool StepMember();

    TMenuContext FContext;
    std::unique_ptr<TMenuHost> FHost;
    TQorLabelWindow FCommandWindow;
    TQorGoldWindow FGoldWindow;
    TQorMenuStatusWindow1 FStatus1;
    TQorMenuStatusWindow2 FStatus2;
    TQorItemWindow FItemWindow;
    TQorSkillWindow FSkillWindow;
    TQorTeleportWindow FTeleportWindow;
    TQorEquipWindow FEquipWindow;
    TQorEndWindow FEndWindow;
    TQorStatusViewWindow FStatusView;
    TQorSortWindow FSortWindow;

    bool FOpened = false;
    TMenuScreen FScreen = TMenuScreen::Main;
    std::vector<int32_t> FCommands; // menu command codes, then kMenuQuitCode
    int FCommandCursor = 0;
    int32_t FChoosingFor = 0; // the command a member is being chosen for; 0 none
    int FMember = 0;          // party position of the member chosen
    int FItemTop = 0, FItemCursor = 0;
    int FSkillTop = 0, FSkillCursor = 0;
    int32_t FUseItem = 0;
    int32_t FUseSkill = 0;
    bool FEquipListActive = false;
};
