/*
 * Converts event scripts between stored bytes, line objects and JSON, and lays out the map events
 * that carry them. On loading, Read keeps the raw bytes, then AfterLoad decodes them into Script
 * and frees them. From then on the lines are what counts, until BeforeSave encodes them into data
 * and size for the writer. JSON input fills the lines directly and encodes them at once. The chunk
 * object holds only pointers to its record's fields, so the record binds it again before using it.
 */
#include "data/LD_Event.h"

#include "data/CatalogJson.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace {

using json = nlohmann::json;

constexpr char kScriptErrorText[] = "event script";

[[noreturn]] void FailJson(const std::string& key, const std::string& what) {
    throw std::runtime_error("JSON script line \"" + key + "\": " + what);
}

int32_t IntFromJson(const json& j, const std::string& key) {
    return Int32FromJson(j, "script line", key);
}

// Text holds CP949 bytes while JSON strings must be UTF-8, so it goes through TextToJson instead
// of being stored directly.
json LineToJson(const TQorEventScriptLine& line) {
    return {{"code", line.Code},
            {"indent", line.Indent},
            {"text", TextToJson(line.Text)},
            {"params", line.Params}};
}

// Only "code" is required. A key left out keeps the line's default, and an unknown key is refused,
// so a misspelt one does not silently lose its value.
TQorEventScriptLine LineFromJson(const json& j) {
    if (!j.is_object() || !j.contains("code")) {
        throw std::runtime_error("JSON script line: not an object with \"code\"");
    }
    TQorEventScriptLine line;
    for (const auto& [key, value] : j.items()) {
        if (key == "code") {
            line.Code = IntFromJson(value, key);
        } else if (key == "indent") {
            line.Indent = IntFromJson(value, key);
        } else if (key == "text") {
            line.Text = TextFromJson(value);
        } else if (key == "params") {
            if (!value.is_array()) {
                FailJson(key, "not an array");
            }
            line.Params.reserve(value.size());
            for (const json& p : value) {
                line.Params.push_back(IntFromJson(p, key));
            }
        } else {
            FailJson(key, "no such key");
        }
    }
    return line;
}

} // namespace

// ---- TQorEventScriptLine

int32_t TQorEventScriptLine::Param(int index) const {
    if (index < 0 || index >= ParamCount()) {
        return 0;
    }
    return Params[static_cast<size_t>(index)];
}

void TQorEventScriptLine::SetParam(int index, int32_t value) {
    if (index >= 0 && index < ParamCount()) {
        Params[static_cast<size_t>(index)] = value;
    }
}

// Without the lower bound of 0, a count of -1 would turn into a huge unsigned size and resize
// would throw.
void TQorEventScriptLine::SetParamCount(int count) {
    Params.resize(static_cast<size_t>(std::max(count, 0)));
}

// ---- TQorEventScriptList

TQorEventScriptLine& TQorEventScriptList::Line(int index) {
    if (index < 0 || index >= Count()) {
        throw std::logic_error("LD_Event: script line " + std::to_string(index) + " of " +
                               std::to_string(Count()));
    }
    return FLines[static_cast<size_t>(index)];
}

const TQorEventScriptLine& TQorEventScriptList::Line(int index) const {
    // The cast only shares the bounds check; the other overload changes nothing, and the result is
    // const again.
    return const_cast<TQorEventScriptList&>(*this).Line(index);
}

// The returned reference holds only until the next Add, which may move the lines to new storage.
TQorEventScriptLine& TQorEventScriptList::Add(TQorEventScriptLine line) {
    return FLines.emplace_back(std::move(line));
}

void TQorEventScriptList::CopyScriptFrom(const TQorEventScriptList& other) {
    if (&other != this) {
        FLines = other.FLines;
    }
}

// The order of the fields must match Decode exactly. A default line becomes four zero bytes: code,
// indent, text length and parameter count.
void TQorEventScriptList::Encode(TCatalogWriter& writer) const {
    for (const TQorEventScriptLine& line : FLines) {
        writer.WriteCompressedInteger(line.Code);
        writer.WriteCompressedInteger(line.Indent);
        writer.WriteCountedString(line.Text);
        writer.WriteCompressedInteger(line.ParamCount());
        for (const int32_t p : line.Params) {
            writer.WriteCompressedInteger(p);
        }
    }
}

std::vector<uint8_t> TQorEventScriptList::Encode() const {
    TCatalogWriter writer;
    Encode(writer);
    return writer.TakeBytes();
}

void TQorEventScriptList::Decode(std::span<const uint8_t> bytes) {
    FLines.clear();
    TCatalogReader reader(bytes, kScriptErrorText);
    try {
        // No bytes at all give a script of no lines, unlike a cleared chunk, which has one default
        // line.
        while (!reader.AtEnd()) {
            TQorEventScriptLine& line = FLines.emplace_back();
            line.Code = reader.ReadCompressedInteger();
            line.Indent = reader.ReadCompressedInteger();
            line.Text = reader.ReadCountedString();
            const int32_t count = reader.ReadCompressedInteger();
            // Every parameter takes at least one byte: a larger count is a lie.
            if (count < 0 || static_cast<size_t>(count) > reader.Remaining()) {
                reader.Fail();
            }
            line.Params.resize(static_cast<size_t>(count));
            for (int32_t& p : line.Params) {
                p = reader.ReadCompressedInteger();
            }
        }
    } catch (...) {
        // Drops the lines read so far, so a failed load leaves no partial script; the error still
        // reaches the caller.
        FLines.clear();
        throw;
    }
}

json TQorEventScriptList::ToJson() const {
    json out = json::array();
    for (const TQorEventScriptLine& line : FLines) {
        out.push_back(LineToJson(line));
    }
    return out;
}

void TQorEventScriptList::FromJson(const json& j) {
    if (!j.is_array()) {
        throw std::runtime_error("JSON script: not an array of lines");
    }
    // Lines are gathered aside and moved in at the end, so a bad one leaves the old script as it
    // was, whereas a failed Decode empties it.
    std::vector<TQorEventScriptLine> lines;
    lines.reserve(j.size());
    for (const json& line : j) {
        lines.push_back(LineFromJson(line));
    }
    FLines = std::move(lines);
}

// ---- TQorEventScriptChunk

void TQorEventScriptChunk::Decode() {
    // A size beyond the bytes stored reads only those bytes: the writer leaves out a size of 0
    // (an empty script), which then reads back as 4 over no bytes.
    const size_t size = std::min(static_cast<size_t>(std::max<int32_t>(*FSize, 0)), FData->size());
    FScript->Decode(std::span<const uint8_t>(*FData).first(size));
    // The lines are what counts from here on; saving encodes them again. A map holds thousands
    // of scripts, so the encoded copy is not kept.
    std::vector<uint8_t>().swap(*FData);
}

void TQorEventScriptChunk::Encode() {
    *FData = FScript->Encode();
    *FSize = static_cast<int32_t>(FData->size());
}

void TQorEventScriptChunk::Read(TCatalogReader& reader, size_t length) {
    const auto bytes = reader.ReadBytes(length);
    FData->assign(bytes.begin(), bytes.end());
}

// Writes the bytes as last encoded. Decode empties them after a load, so BeforeSave must have run
// first or no script bytes go out.
void TQorEventScriptChunk::Write(TCatalogWriter& writer) const {
    writer.WriteBytes(*FData);
}

void TQorEventScriptChunk::Clear() {
    // Bytes, size and lines are reset together: these four zeros are what the single line added
    // below encodes to.
    FData->assign(4, 0);
    *FSize = 4;
    FScript->Clear();
    FScript->Add();
}

json TQorEventScriptChunk::ToJson() const {
    return FScript->ToJson();
}

void TQorEventScriptChunk::FromJson(const json& j) {
    FScript->FromJson(j);
    // The size chunk is taken before this one; the lines decide both.
    Encode();
}

// ---- TQorBaseEventPageItem

void TQorBaseEventPageItem::DescribeScript(TCatalogDescriber& d, int sizeId, int dataId,
                                           int32_t sizeDefault) {
    // Copying a record copies the chunk's pointers as well, and those still aim at the source
    // record; binding first points them at this one.
    FScriptChunk.Bind(ScriptSize, ScriptData, Script);
    d.Integer(sizeId, "ScriptSize", ScriptSize, sizeDefault, 4);
    d.Custom(dataId, "ScriptData", FScriptChunk);
}

// Runs once per load: Decode frees the bytes, so a second run with no Encode in between would
// decode nothing and clear the script.
void TQorBaseEventPageItem::AfterLoad() {
    FScriptChunk.Bind(ScriptSize, ScriptData, Script);
    FScriptChunk.Decode();
}

void TQorBaseEventPageItem::BeforeSave() {
    FScriptChunk.Bind(ScriptSize, ScriptData, Script);
    FScriptChunk.Encode();
}

// ---- TQorEventCondition

void TQorEventCondition::Describe(TCatalogDescriber& d) {
    d.Byte(1, "Flags", Flags);
    d.Integer(2, "SwitchAId", SwitchAId, 1);
    d.Integer(3, "SwitchBId", SwitchBId, 1);
    d.Integer(4, "VariableId", VariableId, 1);
    d.Integer(5, "VariableValue", VariableValue, 0);
    d.Integer(6, "ItemId", ItemId, 1);
    d.Integer(7, "ActorId", ActorId, 0, 1);
    d.Integer(8, "TimerSeconds", TimerSeconds, 0);
    d.Integer(9, "Timer2Seconds", Timer2Seconds, 0);
    d.Integer(10, "CompareOperator", CompareOperator, 1);
}

// ---- TQorEventPageItem

void TQorEventPageItem::Describe(TCatalogDescriber& d) {
    d.Record(2, "Condition", Condition);
    d.String(21, "CharSetName", CharSetName, true);
    d.Integer(22, "CharIndex", CharIndex, 0);
    d.Byte(23, "Direction", Direction, 2);
    d.Integer(24, "Pattern", Pattern, 1);
    d.Byte(25, "Translucent", Translucent);
    d.Byte(31, "MoveType", MoveType);
    d.Integer(32, "MoveFrequency", MoveFrequency, 3);
    d.Byte(33, "Trigger", Trigger);
    d.Byte(34, "Layer", Layer);
    d.Byte(35, "NoEventOverlap", NoEventOverlap);
    d.Byte(36, "AnimationType", AnimationType);
    d.Integer(37, "MoveSpeed", MoveSpeed, 3);
    d.Record(41, "MoveRoute", MoveRoute);
    // With the size default left at 0, a new page's size of 4 is written out, although an absent
    // size chunk would also read as 4.
    DescribeScript(d, 51, 52);
}

// ---- TQorEventItem

void TQorEventItem::Describe(TCatalogDescriber& d) {
    d.String(1, "Name", Name, true);
    d.Integer(2, "X", X, 0);
    d.Integer(3, "Y", Y, 0);
    d.Catalog(5, "Pages", Pages);
}

void TQorEventItem::Clear() {
    TCatalogItem::Clear();
    // Has to follow the base Clear, so that the reset event keeps its one page.
    Pages.FindOrAdd(1);
}
