#pragma once
// The visitors of ruins (looter, visiting players) and of rods (planting, destroying), each with its
// wrapper.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "ScenLib/CScenarioVisitor.h"

// Sets or clears a ruin's looter: a looted ruin takes no second looter, clearing always passes.
class CVisitorChangeRuinLootState : public CScenarioVisitor {
public:
    CVisitorChangeRuinLootState(const CNorvastID& ruin, const CNorvastID& looter, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_ruin(ruin), m_looter(looter) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_ruin;
    CNorvastID m_looter;
};

// Adds a player to the players that visited a ruin.
class CVisitorRuinAddVisiter : public CScenarioVisitor {
public:
    CVisitorRuinAddVisiter(const CNorvastID& ruin, const CNorvastID& player, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_ruin(ruin), m_player(player) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_ruin;
    CNorvastID m_player;
};

// Plants a new rod of a player on a plain cell that only locations cover, with no fortification
// on the cell or any of its eight neighbours.
class CVisitorCreateRod : public CScenarioVisitor {
public:
    CVisitorCreateRod(const CNorvastID& owner, const CKyPoint& cell, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_owner(owner), m_cell(cell) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_owner;
    CKyPoint m_cell;
};

// Takes a rod off the plan and erases it.
class CVisitorDestroyRod : public CScenarioVisitor {
public:
    CVisitorDestroyRod(const CNorvastID& rod, INorvastObjectMap* map) : CScenarioVisitor(map), m_rod(rod) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_rod;
};

bool VisitorChangeRuinLootState(const CNorvastID& ruin, const CNorvastID& looter, INorvastObjectMap* map,
                                int mode);
bool VisitorRuinAddVisiter(const CNorvastID& ruin, const CNorvastID& player, INorvastObjectMap* map,
                           int mode);
bool VisitorCreateRod(const CNorvastID& owner, const CKyPoint& cell, INorvastObjectMap* map, int mode);
bool VisitorDestroyRod(const CNorvastID& rod, INorvastObjectMap* map, int mode);
