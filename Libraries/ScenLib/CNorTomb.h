#pragma once
// A tomb on the map that remembers the leaders who fell on its cell: per fallen stack its owner,
// its name, who killed it (a player, or the base unit type of the neutral stack that did) and the
// turn.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/KyVector.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/ScenarioText.h"

class CScenarioVisitor;

struct CTombEntry {
    CNorvastID stackOwner;
    // Owned by the tomb; entry i has the text index i.
    ScenarioText stackName;
    CNorvastID killer;
    TurnValue turn{-1};
};

class CNorTomb : public INorScenarioObject, public IMapElement {
public:
    static constexpr int kType = kIdTypeTomb;

    explicit CNorTomb(const CNorvastID& id);
    ~CNorTomb() override;

    const KyVector<CTombEntry>& GetEntries() const { return m_entries; }

    // Refused when both owner and killer are empty, or when a non-empty one is no player id.
    // Killed by the neutral player with an existing killing stack, the entry records the base unit
    // type of that stack leader's original type; otherwise the killer as given.
    bool AddEntry(const CScenarioVisitor& visitor, const INorvastObjectMap* map, const CNorvastID& owner,
                  const CNorvastID& killingStack, const CNorvastID& killer, const char* stackName,
                  const TurnValue& turn);
    // Sets the position to the cell, then AddEntry.
    bool PlaceAndAddEntry(const CScenarioVisitor& visitor, const INorvastObjectMap* map, const CKyPoint& cell,
                          const CNorvastID& owner, const CNorvastID& killingStack, const CNorvastID& killer,
                          const char* stackName, const TurnValue& turn);
    // An entry of that owner and exactly that name.
    bool HasEntry(const CNorvastID& owner, const char* stackName) const;

    // Stream "STomb.dbf": "TOMB_ID", "POS_X"/"POS_Y", "QTY_EP" (the number of entries); then the
    // entries in "STombE.dbf" keyed by "TOMB_ID": "STACK_OWNR", "KILLER", "TURN", "STACK_NAME".
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;
    void FillSchemaSample() override;
    // The plan holds the tomb at its cell.
    bool IsValid(INorvastObjectMap* map) override;
    const IMapElement* GetMapElement() const override { return this; }

private:
    KyVector<CTombEntry> m_entries;
};

// The first tomb of the map, in the map's order, at that cell; null when none stands there.
CNorTomb* FindTombAt(const INorvastObjectMap* map, const CKyPoint& cell);
// The first tomb with an entry of that owner and exactly that name (bytes compared); null when none.
CNorTomb* FindTombWithEntry(const INorvastObjectMap* map, const CNorvastID& owner, const char* stackName);
// Whether a destroyed stack leaves a tomb: it stands outside fortifications, its leader is neither a
// summon nor a noble, and its cell's ground is neither forest nor water. False for a missing stack
// or leader.
bool CanLeaveTomb(const INorvastObjectMap* map, const CNorvastID& stack);
