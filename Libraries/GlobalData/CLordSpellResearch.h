#pragma once
// The spells a lord's player can research ("GSpellR.dbf") and what each costs, in table order; a
// spell is listed at most once.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyVector.h"

#include <utility>

class CGlobalData;
class IDBenvironment;

class CLordSpellResearch {
public:
    using Pair = std::pair<CNorvastID, CCurrency>;
    static constexpr const char* kFileName = "GSpellR.dbf";

    // Reads the rows of `lord`. Throws a KyDbException for the invalid lord identifier and for a
    // spell listed twice.
    CLordSpellResearch(const CNorvastID& lord, const char* folder, IDBenvironment* env);

    const CNorvastID& GetLordId() const { return m_lord; }
    // The research cost of a spell, or null when the lord cannot research it.
    const CCurrency* Find(const CNorvastID& spell) const;
    bool Contains(const CNorvastID& spell) const { return Find(spell) != nullptr; }
    size_t Size() const { return m_spells.size(); }
    const Pair* begin() const { return m_spells.begin(); }
    const Pair* end() const { return m_spells.end(); }

    // Every spell must be a spell of the global data.
    void Link(const CGlobalData& holder) const;

private:
    CNorvastID m_lord;
    KyVector<Pair> m_spells;
};
