#pragma once
// Makes the page ids of one pack unique among all packs: each pack opened gets a base of its own,
// 100000 apart, added to its local ids.
#include "ImageDb2/CImgFactory.h"

#include <cstdint>

// How many image packs have been opened so far; it never goes down, so a pack opened again gets a
// new base.
extern uint32_t g_ffFactoryCount;

class CIdManager : public CImgFactory::IdManager {
public:
    static constexpr uint32_t kIdsPerPack = 100000;

    explicit CIdManager(uint32_t base) : m_base(base) {}
    uint32_t ToGlobal(uint32_t localId) override { return localId + m_base; }
    // The base itself stays as it is, as does every id not above it.
    uint32_t ToLocal(uint32_t globalId) override { return globalId > m_base ? globalId - m_base : globalId; }
    uint32_t GetBase() const { return m_base; }

private:
    uint32_t m_base;
};
