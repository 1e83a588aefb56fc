#pragma once
// Chooses which of a terrain's tiles each 192 x 192 block of the map uses: a table of 48 x 24
// variants (0..9) filled from the scenario's map seed, repeating across the plane, so that one map
// always looks the same on every machine. The table comes from a generator of the indexer's own;
// no other random sequence moves.
#include "IsoEngine/IsoGroundPictures.h"

#include <array>
#include <cstdint>

class INorvastObjectMap;

class CNorIsoGroundIndexer : public IIsoGroundIndexer {
public:
    static constexpr int32_t kColumns = 48;
    static constexpr int32_t kRows = 24;
    static constexpr int32_t kBlockSide = 192;
    static constexpr int32_t kVariants = 10;

    // The map is read, not owned, and must outlive the indexer (null: the table stays empty).
    explicit CNorIsoGroundIndexer(const INorvastObjectMap* map);

    // Refills the table when the map seed differs from the one used last (or on the first call).
    void Reshuffle() override;
    int32_t GetVariant(const CKyPoint& world) override;

    int32_t GetSeed() const override { return m_seed; }
    const std::array<uint8_t, kColumns * kRows>& GetTable() const { return m_table; }

private:
    const INorvastObjectMap* m_map;
    std::array<uint8_t, kColumns * kRows> m_table{};
    int32_t m_seed = -1;
    bool m_filled = false;
};
