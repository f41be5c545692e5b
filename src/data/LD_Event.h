#pragma once

#include "data/Catalog.h"
#include "data/LD_MoveRoute.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <vector>

// One line of an event script: a command code, its nesting depth, one text argument and any
// number of integer arguments.
struct TQorEventScriptLine {
    int32_t Code = 0;
    int32_t Indent = 0;
    std::string Text{}; // CP949 bytes
    std::vector<int32_t> Params{};

    int ParamCount() const { return static_cast<int>(Params.size()); }
    // 0 for an index outside 0 .. ParamCount-1.
    int32_t Param(int index) const;
    // Ignored for an index outside 0 .. ParamCount-1.
    void SetParam(int index, int32_t value);
    void SetParamCount(int count); // new parameters are 0; a negative count empties the list

    bool operator==(const TQorEventScriptLine&) const = default;
};

// The lines of one script, in order. The stored encoding is the lines back to back, each: code,
// indent, counted text, parameter count, parameters (all compressed integers), with no count
// and no terminator of its own.
class TQorEventScriptList {
public:
    int Count() const { return static_cast<int>(FLines.size()); }
    // The line at 0 .. Count-1; any other index is a broken invariant of the caller.
    TQorEventScriptLine& Line(int index);
    const TQorEventScriptLine& Line(int index) const;
    TQorEventScriptLine& Add(TQorEventScriptLine line = {});
    void Clear() { FLines.clear(); }
    std::span<const TQorEventScriptLine> Lines() const { return FLines; }

    // The same lines as other (what encoding other and decoding its bytes gives).
    void CopyScriptFrom(const TQorEventScriptList& other);

    void Encode(TCatalogWriter& writer) const;
    std::vector<uint8_t> Encode() const;
    // Replaces the lines with those of bytes; a line running past the end is a read error (the
    // list is then empty).
    void Decode(std::span<const uint8_t> bytes);

    // The text form: an array of {"code": 10110, "indent": 0, "text": "...", "params": [1, -1]};
    // in lines read from text, "indent", "text" and "params" may be left out.
    nlohmann::json ToJson() const;
    void FromJson(const nlohmann::json& json);

    bool operator==(const TQorEventScriptList&) const = default;

private:
    std::vector<TQorEventScriptLine> FLines;
};

// The script chunk of a record that carries a script: the encoded bytes (size and data fields of
// the record), shown in JSON as the decoded lines. The record decodes in AfterLoad and encodes in
// BeforeSave (the size chunk comes first in the file, so encoding cannot wait for this chunk).
class TQorEventScriptChunk : public TCatalogCustomChunk {
public:
    // Called by each Describe, so that copies of the record point at their own fields.
    void Bind(int32_t& size, std::vector<uint8_t>& data, TQorEventScriptList& script) {
        FSize = &size;
        FData = &data;
        FScript = &script;
    }

    // Lines from the data's first `size` bytes (no more than the data holds); a negative size
    // reads nothing.
    void Decode();
    // Data and size from the lines.
    void Encode();

    void Read(TCatalogReader& reader, size_t length) override;
    void Write(TCatalogWriter& writer) const override;
    bool IsDefault() const override { return false; } // dynamic data: always written
    // The empty script: four zero bytes, one line of code 0.
    void Clear() override;
    nlohmann::json ToJson() const override;
    void FromJson(const nlohmann::json& json) override;

private:
    int32_t* FSize = nullptr;
    std::vector<uint8_t>* FData = nullptr;
    TQorEventScriptList* FScript = nullptr;
};

// Anything that carries an event script: map event pages, battle event pages, common events.
// Subclasses call DescribeScript with their two chunk ids from Describe.
class TQorBaseEventPageItem : public TCatalogItem {
public:
    explicit TQorBaseEventPageItem(int32_t id = 0) : TCatalogItem(id) {}

    // Subclasses that override these call them.
    void AfterLoad() override;
    void BeforeSave() override;

    // The stored form: ScriptSize bytes of ScriptData. Loading decodes them into Script and
    // lets ScriptData go; saving encodes Script into both again. Script is what counts.
    int32_t ScriptSize = 4;
    std::vector<uint8_t> ScriptData{0, 0, 0, 0};
    TQorEventScriptList Script;

protected:
    // ScriptSize: 4 when absent, left out by the writer at sizeDefault (map event pages: 0).
    // ScriptData: always written.
    void DescribeScript(TCatalogDescriber& d, int sizeId, int dataId, int32_t sizeDefault = 0);

private:
    TQorEventScriptChunk FScriptChunk;
};

// When a map event page applies.
class TQorEventCondition : public TCatalogBaseItem {
public:
    static constexpr uint8_t kSwitchA = 0x01;
    static constexpr uint8_t kSwitchB = 0x02;
    static constexpr uint8_t kVariable = 0x04;
    static constexpr uint8_t kItem = 0x08;
    static constexpr uint8_t kActor = 0x10;
    static constexpr uint8_t kTimer = 0x20;
    static constexpr uint8_t kTimer2 = 0x40;

    TQorEventCondition() { Clear(); }

    void Describe(TCatalogDescriber& d) override;

    bool Has(uint8_t flag) const { return (Flags & flag) != 0; }

    uint8_t Flags = 0;
    int32_t SwitchAId = 1;
    int32_t SwitchBId = 1;
    int32_t VariableId = 1;
    int32_t VariableValue = 0;
    int32_t ItemId = 1;
    int32_t ActorId = 1; // 1 when absent; the writer leaves out 0
    int32_t TimerSeconds = 0;
    int32_t Timer2Seconds = 0;
    int32_t CompareOperator = 1;
};

// One page of a map event.
class TQorEventPageItem : public TQorBaseEventPageItem {
public:
    explicit TQorEventPageItem(int32_t id = 0) : TQorBaseEventPageItem(id) { Clear(); }

    void Describe(TCatalogDescriber& d) override;

    TQorEventCondition Condition;
    std::string CharSetName; // empty: no character graphic
    int32_t CharIndex = 0;
    uint8_t Direction = 2;
    int32_t Pattern = 1;
    uint8_t Translucent = 0;
    uint8_t MoveType = 0;
    int32_t MoveFrequency = 3;
    uint8_t Trigger = 0;
    uint8_t Layer = 0; // 1: the level of the party
    uint8_t NoEventOverlap = 0;
    uint8_t AnimationType = 0;
    int32_t MoveSpeed = 3;
    TQorMoveRoute MoveRoute;
};

class TQorEventPage : public TCatalogOf<TQorEventPageItem> {
public:
    TQorEventPage() : TCatalogOf<TQorEventPageItem>(kMsgInvalidEventPage) {}
};

// One event of a map. Cleared, it has exactly one default page, id 1.
class TQorEventItem : public TCatalogItem {
public:
    explicit TQorEventItem(int32_t id = 0) : TCatalogItem(id) { Clear(); }

    void Describe(TCatalogDescriber& d) override;
    void Clear() override;

    std::string Name;
    int32_t X = 0;
    int32_t Y = 0;
    TQorEventPage Pages;
};

class TQorEvent : public TCatalogOf<TQorEventItem> {
public:
    TQorEvent() : TCatalogOf<TQorEventItem>(kMsgInvalidEvent) {}
};
