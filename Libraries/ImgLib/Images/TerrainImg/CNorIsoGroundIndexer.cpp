#include "ImgLib/Images/TerrainImg/CNorIsoGroundIndexer.h"

#include "KyBase/KyRandom.h"
#include "ScenLib/CScenarioInfo.h"

CNorIsoGroundIndexer::CNorIsoGroundIndexer(const INorvastObjectMap* map) : m_map(map) {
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
