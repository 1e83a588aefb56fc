#include "ImgLib/Images/TerrainImg/CNorIsoGroundIndexer.h"

#include "ScenLib/CScenarioInfo.h"

namespace {

// The transition generator starts from the seed moved by this word, so that its draws are not the
// table's draws.
constexpr uint32_t kTransitionSeedSalt = 0x7A3D5C11u;

} // namespace

CNorIsoGroundIndexer::CNorIsoGroundIndexer(const INorvastObjectMap* map)
    : m_map(map),
      m_transitions(std::make_unique<CKyModuloRandom>(static_cast<uint32_t>(-1) ^ kTransitionSeedSalt)) {
    Reshuffle();
}

void CNorIsoGroundIndexer::Reshuffle() {
    const CScenarioInfo* info = m_map ? GetScenarioInfo(m_map) : nullptr;
    if (!info) return;
    const int32_t seed = info->GetMapSeed();
    // -1 is also the starting value: the first fill happens whatever the seed.
    if (m_filled && seed == m_seed) return;
    m_seed = seed;
    m_filled = true;
    CKyModuloRandom generator(static_cast<uint32_t>(seed));
    for (uint8_t& variant : m_table)
        variant = static_cast<uint8_t>(generator.Below(kVariants));
    m_transitions = std::make_unique<CKyModuloRandom>(static_cast<uint32_t>(seed) ^ kTransitionSeedSalt);
}

int32_t CNorIsoGroundIndexer::GetVariant(const CKyPoint& world) {
    // Truncating division and remainder, as the blocks of the shifted world are laid out; the
    // remainder of a far-off negative point is folded back into the table.
    int32_t column = (world.x / kBlockSide + kColumns) % kColumns;
    int32_t row = (world.y / kBlockSide + kRows) % kRows;
    if (column < 0) column += kColumns;
    if (row < 0) row += kRows;
    return m_table[static_cast<size_t>(column + row * kColumns)];
}

int32_t CNorIsoGroundIndexer::DrawTransitionVariant() {
    return static_cast<int32_t>(m_transitions->Below(3));
}
