#pragma once
// The game's random numbers: one process-wide R250 generator (250 words of 16 significant bits,
// each new word the exclusive-or of two words 103 places apart). Its index and words go into saved
// games, so that a loaded game continues the same sequence.
#include <cstdint>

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

// The C library's pseudo-random number modulo n, 0 for n = 0: not guarded, not the game's generator
// and not part of the saved state.
uint32_t RandomModulo(uint32_t n);
