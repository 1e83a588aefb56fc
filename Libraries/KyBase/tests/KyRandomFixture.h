/*
 * Steps a 250-word ring on its own and copies state from and into the engine, so a test can start
 * both alike and then compare numbers, words and index.
 */
#pragma once
// A plain model of the R250 generator, written from its rule (x(k) = x(k-250) xor x(k-147)), to
// check the engine's generator against.
#include "KyBase/KyRandom.h"

#include <array>
#include <cstdint>

struct R250Model {
    std::array<uint32_t, 250> words{};
    uint32_t index = 0;

    static R250Model FromStart() {
        R250Model m;
        for (int i = 0; i < 250; ++i)
            m.words[i] = R250StartWords()[i];
        return m;
    }
    static R250Model FromEngine() {
        R250Model m;
        GetRandomState(&m.index, m.words.data());
        return m;
    }
    void LoadIntoEngine() const { SetRandomState(index, words.data()); }

    uint32_t Next() {
        // The slot still holds x(k-250), and x(k-147) lies 250 - 147 = 103 slots ahead: at index
        // 200 that is slot 53.
        words[index] ^= words[(index + 103) % 250];
        const uint32_t r = words[index];
        index = (index + 1) % 250;
        return r;
    }
    uint32_t Below(uint32_t n) {
        if (n == 0) return 0;
        if (n < 65536) {
            for (;;) {
                Next();
                const uint32_t r = Next();
                // Values from the largest multiple of n upwards are drawn again, so that r % n
                // favours no remainder: n = 40000 accepts only 0 to 39999.
                if (r < 65535 / n * n) return r % n;
            }
        }
        for (;;) {
            Next();
            const uint64_t high = Next();
            Next();
            const uint64_t low = Next();
            const uint64_t r = high << 16 | low;
            if (r < (uint64_t{1} << 32) / n * n) return static_cast<uint32_t>(r % n);
        }
    }
    friend bool operator==(const R250Model&, const R250Model&) = default;
};
