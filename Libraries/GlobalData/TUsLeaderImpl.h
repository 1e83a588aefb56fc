#pragma once
// The leader part of leaders and nobles: leader category, enrol cost and the leader type it is
// upgraded from, offered as IUsLeader.
#include "GlobalData/IUsUnit.h"

class CDBTable;

// Every field of the leader part, for the unit generator.
struct TUsLeaderData {
    CNorvastID id;
    CCurrency enrollCost;
    CNorvastID prevId;
    LLeaderCategory category;
};

class TUsLeaderImpl : public IUsLeader {
public:
    // Reads UNIT_ID, ENROLL_C, PREV_ID and LEADER_CAT.
    TUsLeaderImpl(CDBTable& table, const CGlobalData& holder);
    // Copies every field without a check.
    explicit TUsLeaderImpl(const TUsLeaderData& data);
    ~TUsLeaderImpl() override;

    const LLeaderCategory& GetCategory() const override { return m_data.category; }
    const CNorvastID& GetPrevId() const override { return m_data.prevId; }
    const CCurrency& GetEnrollCost() const override { return m_data.enrollCost; }

    // A previous leader type must be a type of the units table offering both IUsLeader and
    // IUsStackLeader.
    virtual void Link(const CGlobalData& holder);

    void GetData(TUsLeaderData& out) const { out = m_data; }

private:
    TUsLeaderData m_data;
};
