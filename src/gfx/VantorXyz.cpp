#include "gfx/VantorXyz.h"

#include <cstring>
#include <stdexcept>
#include <vector>
#include <zlib.h>

namespace {

constexpr size_t kHeaderSize = 8;
constexpr size_t kPaletteBytes = 768;

class TInflater {
public:
    TInflater() {
        if (inflateInit(&FStream) != Z_OK) {
            throw std::runtime_error(kMsgZlibError);
        }
    }
    ~TInflater() { inflateEnd(&FStream); }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;
    z_stream& Stream() { return FStream; }

private:
    z_stream FStream{};
};

} // namespace

void TVantorXyz::LoadFromMemory(std::span<const uint8_t> bytes) {
    static_cast<TVantorBitmap&>(*this) = TVantorBitmap{};
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), "XYZ1", 4) != 0) {
        throw EInvalidGraphic(kMsgInvalidXyz);
    }
    const int width = bytes[4] | bytes[5] << 8;
    const int height = bytes[6] | bytes[7] << 8;
    if (!FitsPixelLimit(width, height, 8)) {
        throw EInvalidGraphic(kMsgInvalidXyz);
    }
    TInflater inflater;
    z_stream& z = inflater.Stream();
    std::vector<uint8_t> out(kPaletteBytes + static_cast<size_t>(width) * height, 0);
    const auto stream = bytes.subspan(kHeaderSize);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_FINISH);
    // With Z_FINISH anything short of the stream's end reports Z_BUF_ERROR. Input used up means
    // the stream was cut short, which leaves zeros; output used up with input left means the
    // stream holds more than the declared size.
    const bool cutShort = result == Z_BUF_ERROR && z.avail_in == 0;
    if (result < 0 && !cutShort) {
        throw std::runtime_error(kMsgZlibError);
    }

    SetFormat(width, height, 8);
    for (size_t i = 0; i < 256; ++i) {
        Palette[i] = {out[3 * i], out[3 * i + 1], out[3 * i + 2], 0};
    }
    if (!Pixels.empty()) {
        std::memcpy(Pixels.data(), out.data() + kPaletteBytes, Pixels.size());
    }
}
