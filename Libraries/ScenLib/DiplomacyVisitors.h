#pragma once
// The visitors that change the diplomacy between the races of two players, each with its wrapper.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/CScenarioVisitor.h"

#include <cstdint>

class CNorDiplomacy;

// The base of the diplomacy visitors: two different players of the map, a value the kind checks
// against the diplomacy, and a change the kind makes to the entry of the two players' races.
class CVisitorDiploRelation : public CScenarioVisitor {
public:
    CVisitorDiploRelation(const CNorvastID& player1, const CNorvastID& player2, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_player1(player1), m_player2(player2) {}
    bool CanApply() const override;
    bool Apply() override;

protected:
    virtual bool IsValueAllowed(const CNorDiplomacy& diplomacy) const = 0;
    virtual bool Change(CNorDiplomacy& diplomacy, const LRaceCategory& race1, const LRaceCategory& race2) = 0;

private:
    CNorvastID m_player1;
    CNorvastID m_player2;
};

// Sets the current relation (0..100) of the two players' races.
class CVisitorDiploCurrent : public CVisitorDiploRelation {
public:
    CVisitorDiploCurrent(const CNorvastID& player1, const CNorvastID& player2, const CPercent& relation,
                         INorvastObjectMap* map)
        : CVisitorDiploRelation(player1, player2, map), m_relation(relation) {}

protected:
    bool IsValueAllowed(const CNorDiplomacy& diplomacy) const override;
    bool Change(CNorDiplomacy& diplomacy, const LRaceCategory& race1, const LRaceCategory& race2) override;

private:
    CPercent m_relation;
};

// Sets the previous relation (0..100) of the two players' races.
class CVisitorDiploPrevious : public CVisitorDiploRelation {
public:
    CVisitorDiploPrevious(const CNorvastID& player1, const CNorvastID& player2, const CPercent& relation,
                          INorvastObjectMap* map)
        : CVisitorDiploRelation(player1, player2, map), m_relation(relation) {}

protected:
    bool IsValueAllowed(const CNorDiplomacy& diplomacy) const override;
    bool Change(CNorDiplomacy& diplomacy, const LRaceCategory& race1, const LRaceCategory& race2) override;

private:
    CPercent m_relation;
};

// Sets the alliance, its turn and its second flag; the diplomacy refuses both flags set.
class CVisitorDiploAlliance : public CVisitorDiploRelation {
public:
    CVisitorDiploAlliance(const CNorvastID& player1, const CNorvastID& player2, bool allied, int32_t turn,
                          bool flag, INorvastObjectMap* map)
        : CVisitorDiploRelation(player1, player2, map), m_allied(allied), m_turn(turn), m_flag(flag) {}

protected:
    bool IsValueAllowed(const CNorDiplomacy& diplomacy) const override;
    bool Change(CNorDiplomacy& diplomacy, const LRaceCategory& race1, const LRaceCategory& race2) override;

private:
    bool m_allied;
    int32_t m_turn;
    bool m_flag;
};

bool VisitorDiploCurrent(const CNorvastID& player1, const CNorvastID& player2, const CPercent& relation,
                         INorvastObjectMap* map, int mode);
bool VisitorDiploPrevious(const CNorvastID& player1, const CNorvastID& player2, const CPercent& relation,
                          INorvastObjectMap* map, int mode);
bool VisitorDiploAlliance(const CNorvastID& player1, const CNorvastID& player2, bool allied, int32_t turn,
                          bool flag, INorvastObjectMap* map, int mode);
