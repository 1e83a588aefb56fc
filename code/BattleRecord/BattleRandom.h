#pragma once
// The random source of battles. Every draw a battle makes (initiative, hit roll, damage bonus, the
// end chance, coin flips, form choices) goes through BattleRandomUniform or BattleRandomModulo,
// which ask the source installed on the calling thread, else the shared game generator. A test
// installs a source of its own for a scope and so scripts every draw; the server thread and a
// client's thread never see each other's source.
#include <cstdint>

class IBattleRandom {
public:
    virtual ~IBattleRandom() = default;
    // A number in [0, n) for n > 0, 0 for n == 0; `modulo` tells a modulo draw from a uniform one
    // (the shared generator makes the two differently).
    virtual uint32_t Draw(uint32_t n, bool modulo) = 0;
};

// RandomUniform(n) of the installed source, else of the shared generator.
uint32_t BattleRandomUniform(uint32_t n);
// RandomModulo(n) of the installed source, else of the shared generator.
uint32_t BattleRandomModulo(uint32_t n);

// Installs a source on the calling thread for its lifetime and puts the one before it back after.
class CBattleRandomScope {
public:
    explicit CBattleRandomScope(IBattleRandom& source);
    ~CBattleRandomScope();
    CBattleRandomScope(const CBattleRandomScope&) = delete;
    CBattleRandomScope& operator=(const CBattleRandomScope&) = delete;

private:
    IBattleRandom* m_previous;
};
