#pragma once

#include "ui/GameWindows.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One line of a battle list: its text and whether it can be chosen (colour 0, else 3).
struct TBattleListEntry {
    std::string Text; // CP949
    bool Enabled = true;
    bool operator==(const TBattleListEntry&) const = default;
};

// A one-column list of texts: the party command window (fight, auto, escape), the monster
// window and the base of the actor command window.
class TQorBattleListWindow : public TQorWindow {
public:
    using TQorWindow::TQorWindow;

    // Sets the window up with these lines; rowTop and rowStep place the rows (rowStep 0: the
    // window's own row height).
    void Open(int x, int y, int width, int height, std::vector<TBattleListEntry> entries,
              int rowTop = -1, int rowStep = 0);
    // Redraws only when a line changed.
    void SetEntries(std::vector<TBattleListEntry> entries);
    const std::vector<TBattleListEntry>& Entries() const { return FEntries; }
    bool CurrentEnabled() const;

    void DrawItem(int x, int y, int index) override;

protected:
    std::vector<TBattleListEntry> FEntries;
};

// An actor's battle commands: the scene opens the skill, item and target windows from it.
class TQorCommandWindow2 : public TQorBattleListWindow {
public:
    using TQorBattleListWindow::TQorBattleListWindow;
    int32_t ActorId() const { return FActorId; }
    void SetActorId(int32_t actor) { FActorId = actor; }
    int PartyIndex() const { return FPartyIndex; }
    void SetPartyIndex(int index) { FPartyIndex = index; }

private:
    int32_t FActorId = 0;
    int FPartyIndex = -1;
};

// The monsters of the troop by name, for the traditional layout and for choosing a target.
class TQorBattleMonsterWindow : public TQorBattleListWindow {
public:
    using TQorBattleListWindow::TQorBattleListWindow;
    // The troop slot (0-based) of each line.
    std::vector<int> Slots;
};

// What the status window shows of one party member.
struct TBattlerStatus {
    std::string Name;
    std::string StateName;
    int StateColour = 0;
    int32_t Hp = 0, MaxHp = 0, Sp = 0, MaxSp = 0;
    int32_t Gauge = 0; // 0 .. gauge full
    bool operator==(const TBattlerStatus& o) const {
        return Name == o.Name && StateName == o.StateName && StateColour == o.StateColour &&
               Hp == o.Hp && MaxHp == o.MaxHp && Sp == o.Sp && MaxSp == o.MaxSp;
    }
};

// The party: names, states, HP and SP, and each member's gauge drawn live over the list.
class TQorBattleStatusWindow : public TQorWindow {
public:
    static constexpr int32_t kGaugeFull = 300000;

    using TQorWindow::TQorWindow;

    void Open(int x, int y, int width, int height);
    // Redraws the texts only when they changed; gauges are always current.
    void SetMembers(const std::vector<TBattlerStatus>& members);
    const std::vector<TBattlerStatus>& Members() const { return FMembers; }
    void SetShowGauges(bool on) { FShowGauges = on; }
    // Cancel pressed while the gauges run: noted once, read by the scene.
    bool TakeCancel();
    void NoteCancel() { FCancelNoted = true; }

    void DrawItem(int x, int y, int index) override;
    void Draw() override;

private:
    std::vector<TBattlerStatus> FMembers;
    bool FShowGauges = true;
    bool FCancelNoted = false;
};

// Four lines of battle text at the top of the screen.
class TQorBattleMessageWindow : public TQorWindow {
public:
    static constexpr int kLines = 4;

    using TQorWindow::TQorWindow;

    // Opens the window if needed and writes the line.
    void SetLine(int line, std::string_view text);
    // Lines after line are emptied.
    void ClearLinesBelow(int line);
    const std::array<std::string, kLines>& Lines() const { return FLines; }
    // Releases at once and forgets the lines.
    void Release() override;
    void Close() override;

private:
    void Redraw();

    std::array<std::string, kLines> FLines;
};
