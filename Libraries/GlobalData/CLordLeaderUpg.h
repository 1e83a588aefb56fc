#pragma once
// The leader upgrades of a lord ("GLeaUpg.dbf"): the unit modifiers its leaders may take when they
// gain a level, each with a minimum level and the priority the computer players give it.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/CTextRef.h"
#include "KyBase/KyVector.h"

#include <cstdint>

class CGlobalData;
class IDBenvironment;

struct LeaderUpgrade {
    CNorvastID modifier;
    // 1..99.
    int32_t minLevel = 1;
    // 0..99, higher first.
    int32_t priority = 0;
    CTextRef name;
    CTextRef description;
};

class CLordLeaderUpg {
public:
    static constexpr const char* kFileName = "GLeaUpg.dbf";

    // Reads the rows that belong to `lord`, in table order; a modifier listed twice throws the
    // duplicate-record error.
    CLordLeaderUpg(const CNorvastID& lord, const char* folder, IDBenvironment* env,
                   const CGlobalData& holder);
    virtual ~CLordLeaderUpg();

    const CNorvastID& GetLordId() const { return m_lord; }
    // The entry of a modifier, or null.
    const LeaderUpgrade* Find(const CNorvastID& modifier) const;
    size_t Size() const { return m_entries.size(); }
    const LeaderUpgrade* begin() const { return m_entries.begin(); }
    const LeaderUpgrade* end() const { return m_entries.end(); }

    // Every modifier must be a unit modifier of the global data.
    void Link(const CGlobalData& holder) const;

private:
    CNorvastID m_lord;
    KyVector<LeaderUpgrade> m_entries;
};
