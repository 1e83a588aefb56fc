#pragma once
// The visitors that change villages and capitals: size, owner, previous owners and riots, each
// with its wrapper.
#include "GlobalData/CNorvastID.h"
#include "ScenLib/CScenarioVisitor.h"

#include <cstdint>

// A village of no riot grows or shrinks to a size 1..5; its growth turn becomes the turn given.
class CVisitorChangeVillageSize : public CScenarioVisitor {
public:
    CVisitorChangeVillageSize(const CNorvastID& village, int32_t size, int32_t turn, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_village(village), m_size(size), m_turn(turn) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_village;
    int32_t m_size;
    int32_t m_turn;
};

// A village gets a new owner and sub-race; a capital keeps its owner and takes the sub-race only.
// The visiting stack follows, the land under the fortification becomes its owner's, a riot ends,
// and stacks and templates of another sub-race that secure it lose that order. A refusal after
// the fortification changed leaves the steps made so far in place.
class CVisitorChangeVillageOwner : public CScenarioVisitor {
public:
    CVisitorChangeVillageOwner(const CNorvastID& fortification, const CNorvastID& owner,
                               const CNorvastID& subRace, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_fortification(fortification), m_owner(owner), m_subRace(subRace) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_fortification;
    CNorvastID m_owner;
    CNorvastID m_subRace;
};

// Adds the player's race to the village's previous owners (it must not be there yet) or removes it
// (it must be there).
class CVisitorChangePreviousOwner : public CScenarioVisitor {
public:
    CVisitorChangePreviousOwner(const CNorvastID& village, const CNorvastID& player, bool add,
                                INorvastObjectMap* map)
        : CScenarioVisitor(map), m_village(village), m_player(player), m_add(add) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_village;
    CNorvastID m_player;
    bool m_add;
};

// A riot in a village that has none, ending at a turn after the current one. A visiting stack keeps
// no more movement points than its leader has.
class CVisitorSetCityRiot : public CScenarioVisitor {
public:
    CVisitorSetCityRiot(const CNorvastID& village, int32_t endTurn, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_village(village), m_endTurn(endTurn) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_village;
    int32_t m_endTurn;
};

// Ends a village's riot.
class CVisitorRemoveCityRiot : public CScenarioVisitor {
public:
    CVisitorRemoveCityRiot(const CNorvastID& village, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_village(village) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_village;
};

bool VisitorChangeVillageSize(const CNorvastID& village, int32_t size, int32_t turn, INorvastObjectMap* map,
                              int mode);
bool VisitorChangeVillageOwner(const CNorvastID& fortification, const CNorvastID& owner,
                               const CNorvastID& subRace, INorvastObjectMap* map, int mode);
bool VisitorChangePreviousOwner(const CNorvastID& village, const CNorvastID& player, bool add,
                                INorvastObjectMap* map, int mode);
bool VisitorSetCityRiot(const CNorvastID& village, int32_t endTurn, INorvastObjectMap* map, int mode);
bool VisitorRemoveCityRiot(const CNorvastID& village, INorvastObjectMap* map, int mode);
