#pragma once
// The game's random numbers: one process-wide R250 generator (250 words of 16 significant bits,
// each new word the exclusive-or of two words 103 places apart) and one process-wide generator of
// draws taken modulo a bound (RandomModulo). The state of both goes into saved games, so that a
// loaded game continues the same sequences.
#include <cstdint>
#include <memory>

constexpr int kR250Words = 250;

// The 250 words the generator starts with.
const uint32_t* R250StartWords();

// The generator's core, not locked: callers outside this file use the guarded operations below.
// One step: the word at the index becomes itself xor the word 103 places ahead (cyclically) and is the
// result; the index advances, from 249 back to 0.
uint32_t R250Next();
// A number in 0 .. n - 1 by rejection: each attempt drops one step and takes the next; values at or
// above the largest multiple of n not above 65535 are rejected. 0 for n = 0, without a step. For n
// above 65535 an attempt takes four steps (two drop-and-take pairs, high half first) and forms a
// 32-bit value, rejected at or above the largest multiple of n not above 2^32.
uint32_t R250Below(uint32_t n);
// Copies the index and the 250 words; null arguments are skipped.
void R250GetState(uint32_t* index, uint32_t* words);
// The index becomes `index` mod 250 and the words are copied, each cut to its low 16 bits. A state
// from outside whose words are all zero (after the cut) would make the generator answer 0 forever: it
// is refused (false) and the state stays as it was; so is a null word table.
bool R250SetState(uint32_t index, const uint32_t* words);

// The guarded operations: each holds the generator's critical section for its whole run, so the
// server thread and the UI thread can draw at the same time.
uint32_t RandomUniform(uint32_t n);
void GetRandomState(uint32_t* index, uint32_t* words);
bool SetRandomState(uint32_t seed, const uint32_t* words);
// Sets the index to seed mod 250 and keeps the words.
void SeedRandom(uint32_t seed);

// The modulo generator: the additive generator of the C library's rand() (each word the sum of the
// words 31 and 3 places before it, modulo 2^32; a draw is the word's top 31 bits), so a seed gives
// the numbers std::rand() gives after std::srand of that seed. Its state is the seed and the number
// of draws since; a save carries it and a load restores it. The start state, seed 0 and no draws,
// draws as seed 1 does, as the C library's generator does before it is seeded.
struct RandomModuloState {
    uint32_t seed = 0;
    uint64_t draws = 0;
    friend bool operator==(const RandomModuloState&, const RandomModuloState&) = default;
};

// The modulo generator's guarded operations: each holds the generator's critical section (its own,
// not R250's) for its whole run.
// The next draw modulo n; 0 for n = 0, without a draw.
uint32_t RandomModulo(uint32_t n);
// Seeds the generator: the next draws are those after std::srand(seed).
void SeedRandomModulo(uint32_t seed);
RandomModuloState GetRandomModuloState();
// Seeds with the state's seed and moves ahead by its draws, in time that grows with the logarithm of
// the draws, so any count is restored at once.
void SetRandomModuloState(const RandomModuloState& state);

// A modulo generator of a caller's own: after a seed it draws what the process-wide one draws after
// SeedRandomModulo of that seed, without moving it or any other user's sequence (a view's cosmetic
// choices, made the same on every machine from the map's seed). Not locked.
class CKyModuloRandom {
public:
    explicit CKyModuloRandom(uint32_t seed);
    ~CKyModuloRandom();
    CKyModuloRandom(const CKyModuloRandom&) = delete;
    CKyModuloRandom& operator=(const CKyModuloRandom&) = delete;

    // The next draw, 0 .. 2^31 - 1.
    uint32_t Next();
    // The next draw modulo n; 0 for n = 0, without a draw.
    uint32_t Below(uint32_t n);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
