#pragma once
// The descriptions a race offers for its players of one sex ("TPlayer.dbf": TEXT_M or TEXT_F of
// the race's rows), in row order, no two alike.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyVector.h"
#include "KyBase/b_s.h"

class IDBenvironment;

class CRacePlayerDesc {
public:
    // Reads the rows of `race` from "TPlayer.dbf" in `folder`. Throws a KyDbException for an
    // unreadable or empty text, a text that repeats one of the list, or a race without rows.
    CRacePlayerDesc(const CNorvastID& race, bool male, const char* folder, IDBenvironment* env);

    const CNorvastID& GetRaceId() const { return m_race; }
    bool IsMale() const { return m_male; }
    int Count() const { return static_cast<int>(m_texts.size()); }
    // The text at 0..Count()-1; the empty text outside.
    const char* Get(int index) const;

private:
    CNorvastID m_race;
    bool m_male;
    KyVector<b_s> m_texts;
};
