#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

// Every data file is built from numbered chunks: a record is a run of chunks (compressed id,
// compressed length, payload) ended by 00, and a list is a count followed by id + record pairs.
// A record class states its chunks once, in Describe; reading, writing, Clear, Assign and the
// JSON form all work from that one table.

// Messages of lookups by id: the game's own fixed texts, in CP949.
inline constexpr char kMsgInvalidActor[] =
    "\xc0\xdf\xb8\xf8\xb5\xc8\x20\xc1\xd6\xc0\xce\xb0\xf8\xc0\xcc\x20\xc1\xf6\xc1\xa4\xb5\xc7\xbe"
    "\xfa\xbd\xc0\xb4\xcf\xb4\xd9\x2e"; // 잘못된 주인공이 지정되었습니다.
inline constexpr char kMsgInvalidClass[] =
    "\xc0\xdf\xb8\xf8\xb5\xc8\x20\xc1\xf7\xbe\xf7\xc0\xcc\x20\xc1\xf6\xc1\xa4\xb5\xc7\xbe\xfa\xbd"
    "\xc0\xb4\xcf\xb4\xd9\x2e"; // 잘못된 직업이 지정되었습니다.
inline constexpr char kMsgInvalidSkill[] =
    "\xc0\xdf\xb8\xf8\xb5\xc8\x20\xc6\xaf\xbc\xf6\xb1\xe2\xb4\xc9\xc0\xcc\x20\xc1\xf6\xc1\xa4\xb5"
    "\xc7\xbe\xfa\xbd\xc0\xb4\xcf\xb4\xd9\x2e"; // 잘못된 특수기능이 지정되었습니다.
inline constexpr char kMsgInvalidItem[] =
    "\xc0\xdf\xb8\xf8\xb5\xc8\x20\xbe\xc6\xc0\xcc\xc5\xdb\xc0\xcc\x20\xc1\xf6\xc1\xa4\xb5\xc7\xbe"
    "\xfa\xbd\xc0\xb4\xcf\xb4\xd9\x2e"; // 잘못된 아이템이 지정되었습니다.
inline constexpr char kMsgInvalidMonster[] =
    "\xc0\xdf\xb8\xf8\xb5\xc8\x20\xc0\xfb\x20\xc4\xb3\xb8\xaf\xc5\xcd\xb0\xa1\x20\xc1\xf6\xc1\xa4"
    "\xb5\xc7\xbe\xfa\xbd\xc0\xb4\xcf\xb4\xd9\x2e"; // 잘못된 적 캐릭터가 지정되었습니다.
inline constexpr char kMsgInvalidTroop[] =
    "\xc0\xdf\xb8\xf8\xb5\xc8\x20\xc0\xfb\x20\xb1\xd7\xb7\xec\xc0\xcc\x20\xc1\xf6\xc1\xa4\xb5\xc7"
    "\xbe\xfa\xbd\xc0\xb4\xcf\xb4\xd9\x2e"; // 잘못된 적 그룹이 지정되었습니다.
inline constexpr char kMsgInvalidTerrain[] =
    "\xc0\xdf\xb8\xf8\xb5\xc8\x20\xc1\xf6\xc7\xfc\xc0\xcc\x20\xc1\xf6\xc1\xa4\xb5\xc7\xbe\xfa\xbd"
    "\xc0\xb4\xcf\xb4\xd9\x2e"; // 잘못된 지형이 지정되었습니다.
inline constexpr char kMsgInvalidAttribute[] =
    "\xc0\xdf\xb8\xf8\xb5\xc8\x20\xbc\xd3\xbc\xba\xc0\xcc\x20\xc1\xf6\xc1\xa4\xb5\xc7\xbe\xfa\xbd"
    "\xc0\xb4\xcf\xb4\xd9\x2e"; // 잘못된 속성이 지정되었습니다.
inline constexpr char kMsgInvalidState[] =
    "\xc0\xdf\xb8\xf8\xb5\xc8\x20\xbb\xf3\xc5\xc2\xb0\xa1\x20\xc1\xf6\xc1\xa4\xb5\xc7\xbe\xfa\xbd"
    "\xc0\xb4\xcf\xb4\xd9\x2e"; // 잘못된 상태가 지정되었습니다.
inline constexpr char kMsgInvalidAnimation[] =
    "\xc0\xdf\xb8\xf8\xb5\xc8\x20\xc0\xfc\xc5\xf5\x20\xbe\xd6\xb4\xcf\xb8\xde\xc0\xcc\xbc\xc7\xc0"
    "\xcc\x20\xc1\xf6\xc1\xa4\xb5\xc7\xbe\xfa\xbd\xc0\xb4\xcf\xb4\xd9\x2e"; // 잘못된 전투
                                                                            // 애니메이션이
                                                                            // 지정되었습니다.
inline constexpr char kMsgInvalidChipSet[] =
    "\xc0\xdf\xb8\xf8\xb5\xc8\x20\xc4\xa8\xbc\xc2\xc0\xcc\x20\xc1\xf6\xc1\xa4\xb5\xc7\xbe\xfa\xbd"
    "\xc0\xb4\xcf\xb4\xd9\x2e"; // 잘못된 칩셋이 지정되었습니다.
inline constexpr char kMsgInvalidCommonEvent[] =
    "\xc0\xdf\xb8\xf8\xb5\xc8\x20\xc4\xbf\xb8\xd5\x20\xc0\xcc\xba\xa5\xc6\xae\xb0\xa1\x20\xc1\xf6"
    "\xc1\xa4\xb5\xc7\xbe\xfa\xbd\xc0\xb4\xcf\xb4\xd9\x2e"; // 잘못된 커먼 이벤트가 지정되었습니다.
inline constexpr char kMsgInvalidSwitch[] =
    "\xc0\xdf\xb8\xf8\xb5\xc8\x20\xbd\xba\xc0\xa7\xc4\xa1\xb0\xa1\x20\xc1\xf6\xc1\xa4\xb5\xc7\xbe"
    "\xfa\xbd\xc0\xb4\xcf\xb4\xd9\x2e"; // 잘못된 스위치가 지정되었습니다.
inline constexpr char kMsgInvalidVariable[] =
    "\xc0\xdf\xb8\xf8\xb5\xc8\x20\xba\xaf\xbc\xf6\xb0\xa1\x20\xc1\xf6\xc1\xa4\xb5\xc7\xbe\xfa\xbd"
    "\xc0\xb4\xcf\xb4\xd9\x2e"; // 잘못된 변수가 지정되었습니다.
inline constexpr char kMsgInvalidEvent[] =
    "\xc0\xdf\xb8\xf8\xb5\xc8\x20\xc0\xcc\xba\xa5\xc6\xae\xb0\xa1\x20\xc1\xf6\xc1\xa4\xb5\xc7\xbe"
    "\xfa\xbd\xc0\xb4\xcf\xb4\xd9\x2e"; // 잘못된 이벤트가 지정되었습니다.
inline constexpr char kMsgInvalidEventPage[] =
    "\xc0\xdf\xb8\xf8\xb5\xc8\x20\xc0\xcc\xba\xa5\xc6\xae\x20\xc6\xe4\xc0\xcc\xc1\xf6\xb0\xa1\x20"
    "\xc1\xf6\xc1\xa4\xb5\xc7\xbe\xfa\xbd\xc0\xb4\xcf\xb4\xd9\x2e"; // 잘못된 이벤트 페이지가
                                                                    // 지정되었습니다.
inline constexpr char kMsgInvalidMap[] =
    "\xc0\xdf\xb8\xf8\xb5\xc8\x20\xb8\xca\xc0\xcc\x20\xc1\xf6\xc1\xa4\xb5\xc7\xbe\xfa\xbd\xc0\xb4"
    "\xcf\xb4\xd9\x2e"; // 잘못된 맵이 지정되었습니다.
inline constexpr char kMsgInvalidBattleCommand[] =
    "\xc0\xdf\xb8\xf8\xb5\xc8\x20\xc0\xfc\xc5\xf5\x20\xc4\xbf\xb8\xc7\xb5\xe5\xb0\xa1\x20\xc1\xf6"
    "\xc1\xa4\xb5\xc7\xbe\xfa\xbd\xc0\xb4\xcf\xb4\xd9\x2e"; // 잘못된 전투 커맨드가 지정되었습니다.
inline constexpr char kMsgInvalidCbaData[] =
    "\xc0\xdf\xb8\xf8\xb5\xc8\x20\x43\x42\x41\x44\x61\x74\x61\x20\xc0\xcc\x20\xc1\xf6\xc1\xa4\xb5"
    "\xc7\xbe\xfa\xbd\xc0\xb4\xcf\xb4\xd9\x2e"; // 잘못된 CBAData 이 지정되었습니다.
inline constexpr char kMsgInvalidCbaWeapon[] =
    "\xc0\xdf\xb8\xf8\xb5\xc8\x20\x43\x42\x41\x57\x65\x61\x70\x6f\x6e\x20\xc0\xcc\x20\xc1\xf6\xc1"
    "\xa4\xb5\xc7\xbe\xfa\xbd\xc0\xb4\xcf\xb4\xd9\x2e"; // 잘못된 CBAWeapon 이 지정되었습니다.
inline constexpr char kMsgInvalidBattleMyCharacter[] =
    "\xc0\xdf\xb8\xf8\xb5\xc8\x20\x62\x61\x74\x74\x6c\x65\x20\x6d\x79\x20\x63\x68\x61\x72\x2e\x20"
    "\xc0\xcc\x20\xc1\xf6\xc1\xa4\xb5\xc7\xbe\xfa\xbd\xc0\xb4\xcf\xb4\xd9\x2e"; // 잘못된 battle my
                                                                                // char. 이
                                                                                // 지정되었습니다.
// A data file whose signature string does not match.
inline constexpr char kMsgInvalidSignature[] =
    "\xc0\xdf\xb8\xf8\xb5\xc8\x20\xbd\xc3\xb1\xb8\xb3\xd7\xc2\xf7\xc0\xd4"
    "\xb4\xcf\xb4\xd9\x2e"; // 잘못된 시구네차입니다.

class TCatalog;
class TCatalogBaseItem;
class TCatalogCustomChunk;

// How a chunk's payload maps to its field. vdCustom is a chunk kind that a file defines itself
// (move commands, script lines); it never appears in stored data.
enum class TVarKind : uint8_t {
    vdInteger,
    vdFixedData,
    vdDynamicData,
    vdString,
    vdCatalog,
    vdRecord,
    vdBoolean,
    vdFloat,
    vdNone,
    vdCustom,
};

// Element type of a fixed or dynamic block; stored little-endian.
enum class TElementType : uint8_t { etUInt8, etInt16, etUInt16, etInt32, etUInt32 };

// One chunk of one record. Data points at the field (for vdDynamicData at its std::vector,
// for vdCatalog, vdRecord and vdCustom at the object).
struct TCatalogVarData {
    TVarKind Kind = TVarKind::vdNone;
    void* Data = nullptr;
    int Size = 0; // payload bytes of vdFixedData and vdDynamicData; 1 boolean; 8 float
    int32_t IntDefault = 0;
    bool BoolDefault = false;
    double FloatDefault = 0;
    bool OmitEmpty = false;
    // Beyond the stored form: what Clear and the JSON form need.
    int Id = 0;
    const char* Name = nullptr;
    TElementType Element = TElementType::etUInt8;
    bool Single = false;          // a one-byte vdFixedData field shown as a number
    int32_t IntClear = 0;         // Clear value of vdInteger and single-byte fields
    std::string_view StringClear; // Clear value of vdString

    // Elements of a vdFixedData or vdDynamicData block.
    size_t ElementCount() const;
    int64_t ElementAt(size_t index) const;
    void SetElement(size_t index, int64_t value); // value must fit the element type
    void ResizeElements(size_t count);            // vdDynamicData only
    int64_t ElementMin() const;
    int64_t ElementMax() const;
    size_t ElementBytes() const;
};

void DescribeInteger(TCatalogVarData& v, int32_t& field, int32_t def);
void DescribeBoolean(TCatalogVarData& v, bool& field, bool def);
void DescribeFloat(TCatalogVarData& v, double& field, double def);
void DescribeString(TCatalogVarData& v, std::string& field, bool omitEmpty);
void DescribeData(TCatalogVarData& v, TVarKind kind, void* field, int size);

// Reads the container encodings from memory. Every length and count is checked against the
// bytes left in the innermost open chunk before anything is allocated, so a nested record can
// never read past its enclosing chunk.
class TCatalogReader {
public:
    // errorText names the data (usually the file name) in the read error.
    // keepRaw: records whose bytes are not what the writer would produce keep them (for tools
    // that must rebuild files byte for byte); off for the player.
    TCatalogReader(std::span<const uint8_t> data, std::string errorText, bool keepRaw = false);

    uint8_t ReadByte() {
        if (FPos >= FLimit) {
            Fail();
        }
        return FData[FPos++];
    }
    int32_t ReadCompressedInteger();
    std::span<const uint8_t> ReadBytes(size_t count);
    std::string ReadCountedString();
    // The count of a list whose entries take at least `minEntryBytes` each: a count that is
    // negative as a signed number (2^31 or more) or that the bytes left cannot hold is the read
    // error, before anything is allocated for it.
    size_t ReadCount(size_t minEntryBytes);

    size_t Position() const { return FPos; }
    void Seek(size_t position); // anywhere up to the end of the current chunk
    size_t Remaining() const { return FLimit - FPos; }
    bool AtEnd() const { return FPos == FLimit; }
    bool KeepRaw() const { return FKeepRaw; }
    std::span<const uint8_t> Data() const { return FData; }
    const std::string& ErrorText() const { return FErrorText; }
    // Throws the read error: the error text and the byte offset.
    [[noreturn]] void Fail() const;

    // Opens a chunk of `length` bytes at the current position (a read error when it does not fit)
    // and returns the enclosing limit for LeaveChunk, which moves to the chunk's end.
    size_t EnterChunk(size_t length);
    void LeaveChunk(size_t outerLimit) noexcept;

private:
    std::span<const uint8_t> FData;
    std::string FErrorText;
    size_t FPos = 0;
    size_t FLimit = 0;
    bool FKeepRaw = false;
};

// The chunk of `length` bytes at the reader's position: reads inside it stop at its end, and
// leaving it re-aligns to its end whatever was consumed.
class TCatalogChunkScope {
public:
    TCatalogChunkScope(TCatalogReader& reader, size_t length)
        : FReader(reader), FOuter(reader.EnterChunk(length)) {}
    ~TCatalogChunkScope() { FReader.LeaveChunk(FOuter); }
    TCatalogChunkScope(const TCatalogChunkScope&) = delete;
    TCatalogChunkScope& operator=(const TCatalogChunkScope&) = delete;

private:
    TCatalogReader& FReader;
    size_t FOuter;
};

// Appends the container encodings to a byte buffer.
class TCatalogWriter {
public:
    TCatalogWriter() = default;
    TCatalogWriter(const TCatalogWriter&) = delete;
    TCatalogWriter& operator=(const TCatalogWriter&) = delete;

    void WriteByte(uint8_t value) { FOut->push_back(value); }
    // withCount: first one byte with the number of value bytes, the length of an integer chunk.
    void WriteCompressedInteger(int32_t value, bool withCount = false);
    void WriteBytes(std::span<const uint8_t> bytes);
    void WriteCountedString(std::string_view text);

    // What `body(*this)` writes, preceded by its length: the payload of a nested record or
    // list, whose length comes first and so is written to scratch (one buffer per depth).
    template <class F> void WriteSized(F&& body) {
        TSizedScope scope(*this);
        body(*this);
        scope.Finish();
    }

    const std::vector<uint8_t>& Bytes() const { return FBytes; }
    std::vector<uint8_t> TakeBytes() { return std::move(FBytes); }

private:
    class TSizedScope {
    public:
        explicit TSizedScope(TCatalogWriter& writer);
        ~TSizedScope();
        void Finish();

    private:
        TCatalogWriter& FWriter;
        std::vector<uint8_t>* FOuter;
        bool FDone = false;
    };

    std::vector<uint8_t> FBytes;
    std::vector<uint8_t>* FOut = &FBytes;
    std::deque<std::vector<uint8_t>> FScratch;
    size_t FDepth = 0;
};

// A chunk kind that a file defines itself. Read gets the reader limited to the chunk;
// Write writes the payload only (the id and length are written around it). When IsDefault is
// true the chunk is left out, in files and in JSON; a missing JSON key calls Clear.
class TCatalogCustomChunk {
public:
    virtual ~TCatalogCustomChunk() = default;
    virtual void Read(TCatalogReader& reader, size_t length) = 0;
    virtual void Write(TCatalogWriter& writer) const = 0;
    virtual bool IsDefault() const = 0;
    virtual void Clear() = 0;
    virtual nlohmann::json ToJson() const = 0;
    virtual void FromJson(const nlohmann::json& json) = 0;
};

// A record lists its chunks to this visitor, in ascending id order (1 to 999), each with the
// name used by the JSON form. Defaults are the values the writer leaves out; Clear sets them.
class TCatalogDescriber {
public:
    // jsonForm: the table is for the JSON form of the record rather than for its bytes.
    TCatalogDescriber(std::vector<TCatalogVarData>& table, bool reading, bool jsonForm = false)
        : FTable(table), FBase(table.size()), FReading(reading), FJsonForm(jsonForm) {}

    // True while loading; a record answers the same both ways unless its format says otherwise.
    bool Reading() const { return FReading; }
    // True only while the record's bytes are written. A record whose writer stores less than it
    // holds (sets cut to the database's tables) describes the stored form only then, so the
    // JSON form keeps what was read and a write leaves the record as it was.
    bool Storing() const { return !FReading && !FJsonForm; }

    void Integer(int id, const char* name, int32_t& field, int32_t def);
    // A field whose value after Clear (absent from the file) differs from the writer's default.
    void Integer(int id, const char* name, int32_t& field, int32_t def, int32_t clearValue);
    void Boolean(int id, const char* name, bool& field, bool def);
    void Float(int id, const char* name, double& field, double def);
    // CP949 bytes. Strings are always written unless omitEmpty and empty.
    void String(int id, const char* name, std::string& field, bool omitEmpty,
                std::string_view clearValue = {});
    // Fixed blocks are always written and read only when the stored length matches.
    void Byte(int id, const char* name, uint8_t& field, uint8_t clearValue = 0);
    void Fixed(int id, const char* name, std::span<uint8_t> block);
    void Fixed(int id, const char* name, std::span<int16_t> words);
    // Always written; on reading resized to the stored length (in whole elements).
    template <class T> void Dynamic(int id, const char* name, std::vector<T>& v);
    void Catalog(int id, const char* name, TCatalog& list);
    void Record(int id, const char* name, TCatalogBaseItem& record);
    // A member record of its own class, which lets records of that class share one table.
    template <class T>
    requires(std::is_base_of_v<TCatalogBaseItem, T> &&
             !std::is_same_v<T, TCatalogBaseItem>) void Record(int id, const char* name,
                                                               T& record) {
        if (typeid(record) == typeid(T)) {
            static const bool registered = (RegisterRecordSize(typeid(T), sizeof(T)), true);
            (void)registered;
        }
        Record(id, name, static_cast<TCatalogBaseItem&>(record));
    }
    void Custom(int id, const char* name, TCatalogCustomChunk& chunk);

    // Records of one class that a list makes share one table for reading and clearing, built
    // from the first of them, so Describe must do nothing but describe (records with a custom
    // chunk, which Describe may bind, are exempt). A record whose table depends on its own state
    // (its id, its values) says so here, and is then described anew for every read.
    void VariesByObject() { FVaries = true; }
    bool Varies() const { return FVaries; }

private:
    static void RegisterRecordSize(const std::type_info& type, size_t size);
    TCatalogVarData& Add(int id, const char* name);
    void AddDynamic(int id, const char* name, void* vector, TElementType element, size_t byteSize);

    std::vector<TCatalogVarData>& FTable;
    size_t FBase; // this record's entries follow those of the records it is nested in
    bool FReading;
    bool FJsonForm;
    bool FVaries = false;
};

template <class T> void TCatalogDescriber::Dynamic(int id, const char* name, std::vector<T>& v) {
    TElementType element;
    if constexpr (std::is_same_v<T, uint8_t>) {
        element = TElementType::etUInt8;
    } else if constexpr (std::is_same_v<T, int16_t>) {
        element = TElementType::etInt16;
    } else if constexpr (std::is_same_v<T, uint16_t>) {
        element = TElementType::etUInt16;
    } else if constexpr (std::is_same_v<T, int32_t>) {
        element = TElementType::etInt32;
    } else {
        static_assert(std::is_same_v<T, uint32_t>, "dynamic data of 8-, 16- or 32-bit integers");
        element = TElementType::etUInt32;
    }
    AddDynamic(id, name, &v, element, v.size() * sizeof(T));
}

// An unknown chunk kept as it was read, so that rewriting loses nothing.
struct TCatalogUnknownChunk {
    int32_t Id = 0;
    std::vector<uint8_t> Payload;
};

// A persistent record. Subclass constructors must call Clear() themselves (a base constructor
// cannot reach the subclass's Describe).
class TCatalogBaseItem {
public:
    TCatalogBaseItem() = default;
    TCatalogBaseItem(const TCatalogBaseItem& other);
    TCatalogBaseItem& operator=(const TCatalogBaseItem& other);
    virtual ~TCatalogBaseItem();

    // The record's one chunk table.
    virtual void Describe(TCatalogDescriber& d) = 0;
    // Fills v for one id; leaves it untouched (Kind vdNone) for an id the record does not store.
    void DescribeChunk(int id, TCatalogVarData& v, bool reading);

    // Every described field to its Clear value, nested lists emptied, nested records cleared,
    // kept unknown chunks dropped. Overrides call this first.
    virtual void Clear();
    // By default through a byte buffer: the source's bytes loaded into this record.
    virtual void Assign(const TCatalogBaseItem& source);
    // After the chunks are read (or built from JSON): decode what the chunks hold encoded.
    virtual void AfterLoad() {}
    // Before the chunks are written (or turned into JSON): encode what is held decoded.
    virtual void BeforeSave() {}

    void LoadFromStream(TCatalogReader& reader);
    void SaveToStream(TCatalogWriter& writer) const;

    std::span<const TCatalogUnknownChunk> UnknownChunks() const;
    void SetUnknownChunks(std::vector<TCatalogUnknownChunk> chunks); // kept in id order
    // The record's own bytes, kept by a keepRaw read when the writer would not reproduce them;
    // written instead of the fields while set.
    std::span<const uint8_t> RawBytes() const;
    void SetRawBytes(std::vector<uint8_t> bytes);

private:
    struct TExtra {
        std::vector<TCatalogUnknownChunk> Unknown;
        std::vector<uint8_t> Raw;
    };
    TExtra& Extra();

    std::unique_ptr<TExtra> FExtra; // null in the usual case: nothing unknown, nothing raw
};

// A record with an id, its key within a list. Subclasses take the id in their constructor,
// which a list calls to create items.
class TCatalogItem : public TCatalogBaseItem {
public:
    explicit TCatalogItem(int32_t id = 0) : FId(id) {}

    int32_t Id() const { return FId; }
    virtual void SetId(int32_t id) { FId = id; }

private:
    int32_t FId;
};

// An id-keyed list that owns its items, kept in ascending id order with unique ids.
class TCatalog {
public:
    using TFactory = std::function<std::unique_ptr<TCatalogItem>(int32_t id)>;

    explicit TCatalog(TFactory factory) : FFactory(std::move(factory)) {}
    virtual ~TCatalog();
    TCatalog(const TCatalog&) = delete;
    TCatalog& operator=(const TCatalog&) = delete;

    int Count() const { return static_cast<int>(FList.size()); }
    TCatalogItem* ItemAt(int index) const; // nullptr outside 0 .. Count-1
    TCatalogItem* Find(int32_t id) const;  // nullptr when missing; one step for dense ids
    TCatalogItem& FindOrAdd(int32_t id);
    TCatalogItem& AddNext(); // id of the last item + 1, or 1
    // Removes the item with that id (if any) and lowers the ids after it by 1.
    void Remove(int32_t id);
    void Fill(int count); // Clear, then default items 1 .. count
    void Clear();

    virtual void Assign(const TCatalog& source);
    virtual void LoadFromStream(TCatalogReader& reader); // a failed load leaves the list empty
    virtual void SaveToStream(TCatalogWriter& writer) const;
    virtual void LoadItem(int index, TCatalogReader& reader);
    virtual void SaveItem(int index, TCatalogWriter& writer) const;

protected:
    // Records of `type` are `size` bytes: every field they describe at a fixed place lies
    // inside, which lets records of that class share one table.
    static void RegisterItemSize(const std::type_info& type, size_t size);

private:
    size_t IndexOfOrAdd(int32_t id);

    TFactory FFactory;
    std::vector<std::unique_ptr<TCatalogItem>> FList;
};

// A list of one item class, with the lookups of a database table. `missingMessage` is the
// table's fixed text (kMsgInvalidActor, ...) raised by ItemById and ItemAtChecked.
template <class TItem> class TCatalogOf : public TCatalog {
    static_assert(std::is_base_of_v<TCatalogItem, TItem>);

public:
    explicit TCatalogOf(const char* missingMessage = "")
        : TCatalog([](int32_t id) -> std::unique_ptr<TCatalogItem> {
              return std::make_unique<TItem>(id);
          }),
          FMissingMessage(missingMessage) {
        Register();
    }
    // For items that need more than their id; the factory must make TItem objects.
    TCatalogOf(TFactory factory, const char* missingMessage)
        : TCatalog(std::move(factory)), FMissingMessage(missingMessage) {
        Register();
    }

    TItem* ItemAt(int index) const { return static_cast<TItem*>(TCatalog::ItemAt(index)); }
    TItem* Find(int32_t id) const { return static_cast<TItem*>(TCatalog::Find(id)); }
    TItem& FindOrAdd(int32_t id) { return static_cast<TItem&>(TCatalog::FindOrAdd(id)); }
    TItem& AddNext() { return static_cast<TItem&>(TCatalog::AddNext()); }

    TItem& ItemById(int32_t id) const {
        if (TItem* item = Find(id)) {
            return *item;
        }
        throw std::runtime_error(FMissingMessage);
    }
    TItem& ItemAtChecked(int index) const {
        if (TItem* item = ItemAt(index)) {
            return *item;
        }
        throw std::runtime_error(FMissingMessage);
    }

private:
    static void Register() {
        static const bool registered = (RegisterItemSize(typeid(TItem), sizeof(TItem)), true);
        (void)registered;
    }

    const char* FMissingMessage;
};
