#pragma once
// The scenario's record of destroyed stacks: which stack, who destroyed it and the template it was
// made from, so that conditions about killed stacks can be answered once the stack is gone.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyVector.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"

class CScenarioVisitor;

struct CStackDestroyedEntry {
    CNorvastID stack;
    CNorvastID killer;
    CNorvastID sourceTemplate;
};

class CNorStackDestroyed : public INorScenarioObject {
public:
    static constexpr int kType = kIdTypeStackDestroyed;
    using Entries = KyVector<CStackDestroyedEntry>;

    explicit CNorStackDestroyed(const CNorvastID& id);
    ~CNorStackDestroyed() override;

    // The records of "SStkDstr.dbf", their number under the count type STACK_DESTROYED. A record
    // whose stack is listed already stops the load.
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;
    void FillSchemaSample() override;

    const Entries& GetEntries() const { return m_entries; }
    // The first entry whose stack or whose source template is `id`; the end of the list for the
    // empty id or when there is none.
    Entries::const_iterator FindDestroyedStack(const CNorvastID& id) const;
    // Appends an entry; refused when FindDestroyedStack finds the stack. An empty killer is recorded
    // as the neutral player.
    bool AddDestroyedStack(const CScenarioVisitor& visitor, const INorvastObjectMap* map,
                           const CNorvastID& stack, const CNorvastID& killer,
                           const CNorvastID& sourceTemplate);

private:
    Entries m_entries;
};

// Category and number of the scenario identifier, type SD, counter 0.
CNorvastID GetStackDestroyedId(const CNorvastID& scenarioId);
// The map's destroyed stacks, for reading or for change; null when absent or of another class.
CNorStackDestroyed* GetStackDestroyed(const INorvastObjectMap* map);
CNorStackDestroyed* GetStackDestroyedForChange(INorvastObjectMap* map);
