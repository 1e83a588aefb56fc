#pragma once
// A story played on the sample scenario through the game's visitors, one step after another on the
// same map: a stack is made beside Kelsewatch, given an owner, moved, taken into the town and out
// again, given an item that it equips and takes off; units swap between a stack and a garrison, one
// is upgraded, transformed and turned back; a rioting town is captured; a stack is killed outside a
// city and recorded as destroyed, another inside a city. Each step clears the map's change sets,
// runs its visitors in mode 1 and answers whether they all succeeded; what it met or made before
// running them is kept in the story's record, for the later steps and for whoever checks them.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/KyVector.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CSampleStory {
public:
    // The sample objects the story uses, found by what they are.
    struct Ids {
        CNorvastID scenario, human, heretic, neutral, humanRace, neutralRace;
        CNorvastID capital;     // the human capital, its guardian and archer, with the human stack inside
        CNorvastID kelsewatch;  // the human town at (10, 20)
        CNorvastID riotingTown; // a town in riot with a stack of its owner inside
        CNorvastID humanStack, humanSoldier;
        CNorvastID hereticStack;
        CNorvastID grid, plan, effects, destroyed;
    };
    // What the steps met or made, each read before the visitors ran.
    struct Record {
        std::vector<CKyPoint> around; // the free cells round Kelsewatch
        CKyPoint beside, further;     // the first two of them
        CNorvastID stack, leader;     // the stack made beside Kelsewatch and its leader
        CNorvastID banner;            // the item made for it
        int32_t slot = -1;            // the first slot that takes the item
        CNorvastID archer;            // the garrison's archer swapped with the stack's soldier
        int32_t soldierPlace = -1, archerPlace = -1;
        CNorvastID townVisitor; // the stack inside the rioting town
        CKyPoint townCell;
        // The heretic stack killed outside a city: its cell, items, units and leader, and the
        // tomb and bag the kill makes.
        CKyPoint killedCell;
        KyVector<CNorvastID> killedItems, killedUnits;
        CNorvastID killedLeader, tomb, bag;
        // The human stack killed inside its capital: its items and units, the capital's items.
        KyVector<CNorvastID> humanItems, humanUnits, capitalItems;
    };
    struct Step {
        const char* name;
        bool (*run)(CSampleStory& story);
    };

    // The story on the map: the sample scenario loaded into it.
    explicit CSampleStory(CNorvastScenarioMap& map);

    // Whether every object the story uses was found on the map.
    bool IsReady() const { return m_ready; }
    const Ids& GetIds() const { return m_ids; }
    const Record& GetRecord() const { return m_record; }

    // The steps in the order they are played.
    static const std::vector<Step>& GetSteps();
    // Clears the map's change sets and plays the step; false when the story is not ready, there is
    // no such step or the step fails.
    bool RunStep(size_t index);

    // The sample objects found by what they are; false when one is missing.
    static bool FindIds(CNorvastScenarioMap& map, Ids& ids);
    // The stack standing on the cell outside any city; none when there is none.
    static CNorvastID StackOn(CNorvastScenarioMap& map, const CKyPoint& cell);
    // The first unit of the type in the unit group of the holder.
    static CNorvastID UnitOfTypeIn(CNorvastScenarioMap& map, const CNorvastID& holder, const char* type);
    // The cells next to the fortification a new stack may stand on, row by row.
    static std::vector<CKyPoint> FreeCellsAround(CNorvastScenarioMap& map, const CNorvastID& fortification);

private:
    bool CreateStack();
    bool GiveOwner();
    bool Move();
    bool Enter();
    bool Exit();
    bool CreateItem();
    bool Equip();
    bool UnEquip();
    bool Swap();
    bool Upgrade();
    bool Transform();
    bool UndoTransform();
    bool Capture();
    bool KillOutside();
    bool RecordDestroyed();
    bool KillInside();

    CNorvastScenarioMap& m_map;
    Ids m_ids;
    Record m_record;
    bool m_ready = false;
};
