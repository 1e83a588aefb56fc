#include "BattleRecord/BattleRandom.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class BattleRandomScript : public IBattleRandom {
public:
    explicit BattleRandomScript(std::vector<uint32_t> draws) : m_draws(std::move(draws)) {}
    uint32_t Draw(uint32_t, bool modulo) override {
        modulos.push_back(modulo);
        return m_draws.at(m_next++);
    }
    std::vector<bool> modulos;

private:
    std::vector<uint32_t> m_draws;
    size_t m_next = 0;
};

} // namespace

TEST(BattleRandomTest, AScopedSourceScriptsTheDrawsOfItsThreadOnly) {
    BattleRandomScript outer({7, 40});
    {
        CBattleRandomScope outerScope(outer);
        EXPECT_EQ(BattleRandomUniform(10), 7u);
        BattleRandomScript inner({3});
        {
            CBattleRandomScope innerScope(inner);
            EXPECT_EQ(BattleRandomModulo(10), 3u);
            // Another thread draws from the shared generator, not from this thread's script.
            uint32_t other = 99;
            std::thread([&] { other = BattleRandomUniform(5); }).join();
            EXPECT_LT(other, 5u);
        }
        // A scripted value past the range is folded into it; n == 0 draws nothing.
        EXPECT_EQ(BattleRandomUniform(0), 0u);
        EXPECT_EQ(BattleRandomUniform(16), 40u % 16);
        EXPECT_EQ(inner.modulos, std::vector<bool>({true}));
    }
    EXPECT_EQ(outer.modulos, std::vector<bool>({false, false}));
    EXPECT_LT(BattleRandomUniform(3), 3u);
}
