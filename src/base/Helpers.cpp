/*
 * Supplies a seeded random generator and two trigonometry tables, each built on first use.
 */
#include "base/Helpers.h"

#include <cmath>
#include <numbers>

namespace {

uint32_t gSeed = 0;

std::array<double, 256> MakeTable(double (*fn)(double)) {
    std::array<double, 256> table{};
    for (int j = 0; j < 256; ++j) {
        table[j] = fn(j * std::numbers::pi / 128.0);
    }
    return table;
}

} // namespace

uint32_t GetRandomSeed() {
    return gSeed;
}
void SetRandomSeed(uint32_t seed) {
    gSeed = seed;
}

int Random(int n) {
    // The seed advances even when n <= 0, so such calls still shift the later results.
    gSeed = gSeed * 0x08088405u + 1u;
    if (n <= 0) {
        return 0;
    }
    // A stepped seed of 0x80000000 with n = 10 gives 5.
    return static_cast<int>((static_cast<uint64_t>(gSeed) * static_cast<uint32_t>(n)) >> 32);
}

const std::array<double, 256>& SinTable() {
    static const auto table = MakeTable([](double a) { return std::sin(a); });
    return table;
}

const std::array<double, 256>& CosTable() {
    static const auto table = MakeTable([](double a) { return std::cos(a); });
    return table;
}
