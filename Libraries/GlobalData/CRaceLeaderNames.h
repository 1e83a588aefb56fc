#pragma once
// The names a race gives its new leaders ("TLeader.dbf"), each with the sex it suits. The server
// picks one at random through PickName; the list always holds names of both sexes.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyVector.h"

#include <cstdint>

class IDBenvironment;

class CRaceLeaderNames {
public:
    static constexpr int kMaxNameLength = 30;

    struct Entry {
        char name[kMaxNameLength + 1];
        // 1 male, 0 female.
        uint8_t sex;
    };

    // Reads the rows of `race` from "TLeader.dbf" in `folder`, in table order. Throws a
    // KyDbException for an unreadable, empty or too long name, an empty list or a list without
    // names of both sexes.
    CRaceLeaderNames(const CNorvastID& race, const char* folder, IDBenvironment* env);

    const CNorvastID& GetRaceId() const { return m_race; }
    int Count() const { return static_cast<int>(m_entries.size()); }
    // The entry at 0..Count()-1; null outside.
    const Entry* Get(int index) const;
    const char* GetName(int index) const;
    bool IsMale(int index) const;

    // The index of the first entry of the wanted sex at `start` or after, else the first one from 0
    // up to `start`; Count() (the end) when `start` lies outside 0..Count()-1 or no entry fits.
    int PickName(int start, bool male) const;

private:
    CNorvastID m_race;
    KyVector<Entry> m_entries;
};
