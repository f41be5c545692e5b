#pragma once

#include <array>
#include <cstdint>

// The program's one random generator: seed := seed * 0x08088405 + 1 (32-bit), result := high
// 32 bits of seed * n. Deterministic for a given seed, which headless runs rely on.
uint32_t GetRandomSeed();
void SetRandomSeed(uint32_t seed);
// An integer in 0 .. n - 1 (0 when n <= 0).
int Random(int n);

// sin and cos of j * pi / 128, built once in double precision.
const std::array<double, 256>& SinTable();
const std::array<double, 256>& CosTable();

constexpr int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
