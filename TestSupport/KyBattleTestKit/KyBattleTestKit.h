#pragma once
// What battle tests share: a scripted random source and an attack made up in the test.
#include "BattleRecord/BattleRandom.h"
#include "GlobalData/CNorvastID.h"
#include "GlobalData/IAttack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <utility>
#include <vector>

namespace kytest {

// Installed with CBattleRandomScope, it answers every draw of a battle from its list in order and
// records each draw's range and kind. A draw past the end of the list, or a scripted value outside
// its draw's range, fails the calling test.
class BattleScript : public IBattleRandom {
public:
    BattleScript() = default;
    explicit BattleScript(std::deque<uint32_t> values) : draws(std::move(values)) {}

    uint32_t Draw(uint32_t n, bool modulo) override {
        ranges.push_back(n);
        modulos.push_back(modulo);
        if (draws.empty()) {
            ADD_FAILURE() << "an unscripted draw of range " << n;
            return 0;
        }
        const uint32_t value = draws.front();
        draws.pop_front();
        EXPECT_LT(value, n) << "a scripted draw outside its range";
        return value;
    }
    void Add(std::initializer_list<uint32_t> values) { draws.insert(draws.end(), values); }
    // Every scripted value has been drawn.
    bool Spent() const { return draws.empty(); }

    // The values still to come.
    std::deque<uint32_t> draws;
    // The range (n) and the kind (modulo or uniform) of every draw made.
    std::vector<uint32_t> ranges;
    std::vector<bool> modulos;
};

// An attack whose answers the test sets: a weapon attack of initiative 50 and power 80 % reaching
// an adjacent enemy. GetDrain answers `drain` for any damage above 0.
class FakeAttack : public IAttack {
public:
    FakeAttack(const LAttackClass& attackClass, int damage, int drain = 0)
        : m_class(attackClass), m_damage(damage), m_drain(drain) {}
    const char* GetName() const override { return ""; }
    const char* GetDescription() const override { return ""; }
    const LAttackClass& GetAttackClass() const override { return m_class; }
    const LAttackSource& GetAttackSource() const override { return LAttackSource::L_WEAPON; }
    int GetInitiative() const override { return 50; }
    CPercent& GetPower(CPercent& out) const override {
        out = CPercent(80);
        return out;
    }
    const LAttackReach& GetAttackReach() const override { return LAttackReach::L_ADJACENT; }
    int GetQtyDamage() const override { return m_damage; }
    int GetQtyHeal() const override { return 0; }
    int GetDrain(int damage) const override { return damage > 0 ? m_drain : 0; }
    int GetLevel() const override { return -1; }
    const CNorvastID& GetAltAttackId() const override { return g_emptyNorvastId; }
    bool IsInfinite() const override { return false; }
    void GetData(CAttackData&) const override {}

private:
    LAttackClass m_class;
    int m_damage;
    int m_drain;
};

} // namespace kytest
