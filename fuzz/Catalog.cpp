// Feeds raw bytes to the record reader. Beyond not crashing: a record read for the tool must be
// written back exactly as it was read, and a record read by the player must read back as
// what it wrote.
#include "data/Catalog.h"

#include <array>
#include <cstdlib>
#include <stdexcept>

namespace {

class TLeaf : public TCatalogItem {
public:
    explicit TLeaf(int32_t id = 0) : TCatalogItem(id) { Clear(); }
    void Describe(TCatalogDescriber& d) override {
        d.Boolean(1, "flag", Flag, false);
        d.Integer(2, "value", Value, 0); // a Clear value unlike this would not survive a reload
        d.String(3, "name", Name, true);
        d.Float(4, "ratio", Ratio, 0);
    }
    bool Flag;
    int32_t Value;
    std::string Name;
    double Ratio;
};

class TNode : public TCatalogBaseItem {
public:
    TNode() : Leaves(kMsgInvalidItem) { Clear(); }
    void Describe(TCatalogDescriber& d) override {
        d.String(1, "text", Text, false);
        d.Integer(2, "number", Number, 100);
        d.Byte(3, "kind", Kind);
        d.Fixed(4, "words", Words);
        d.Dynamic(5, "values", Values);
        d.Dynamic(6, "wide", Wide);
        d.Record(7, "leaf", Leaf);
        d.Catalog(8, "leaves", Leaves);
    }
    std::string Text;
    int32_t Number;
    uint8_t Kind;
    std::array<int16_t, 3> Words;
    std::vector<int16_t> Values;
    std::vector<uint32_t> Wide;
    TLeaf Leaf;
    TCatalogOf<TLeaf> Leaves;
};

std::vector<uint8_t> Save(const TCatalogBaseItem& record) {
    TCatalogWriter writer;
    record.SaveToStream(writer);
    return writer.TakeBytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    try {
        TNode node;
        TCatalogReader reader(bytes, "fuzz", true);
        node.LoadFromStream(reader);
        const auto consumed = bytes.first(reader.Position());
        if (!std::ranges::equal(Save(node), consumed)) {
            std::abort();
        }
    } catch (const std::runtime_error&) {
        return 0;
    }
    TNode node;
    TCatalogReader reader(bytes, "fuzz");
    node.LoadFromStream(reader);
    const auto first = Save(node);
    TNode again;
    TCatalogReader second(first, "fuzz");
    again.LoadFromStream(second);
    if (Save(again) != first) {
        std::abort();
    }
    return 0;
}
