#pragma once
// The conditions of a scenario event: one class per kind of LEventCondCategory, each with its own
// fields. The event owns its conditions and streams each as one record of its condition stream:
// "CATEGORY" first, then the kind's fields. Whether a condition holds during play is the server's
// business; here are the fields, their streaming, the checks against the scenario and the ids a
// condition names.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KySet.h"

#include <cstdint>
#include <memory>

class INorvastObjectMap;
class INorvastStream;

// The kinds, one row each: X(constant of LEventCondCategory, class). The factory and the schema's
// sample event come from these rows; the rows stand in the order in which their fields first come
// in the condition table.
#define SCENLIB_EV_CONDITIONS(X)                                                                             \
    X(L_FREQUENCY, CNorCondFrequency)                                                                        \
    X(L_LOCATION, CNorCondLocation)                                                                          \
    X(L_ENTER_CITY, CNorCondEnterCity)                                                                       \
    X(L_OWN_CITY, CNorCondOwnCity)                                                                           \
    X(L_KILL_STACK, CNorCondKillStack)                                                                       \
    X(L_OWN_ITEM, CNorCondOwnItem)                                                                           \
    X(L_LEADER_OWN_ITEM, CNorCondLeaderOwnItem)                                                              \
    X(L_DIPLOMACY, CNorCondDiplomacy)                                                                        \
    X(L_ALLIANCE, CNorCondAlliance)                                                                          \
    X(L_LOOT_RUIN, CNorCondLootRuin)                                                                         \
    X(L_TRANSFORM_LAND, CNorCondTerraform)                                                                   \
    X(L_VISIT_SITE, CNorCondVisitSite)                                                                       \
    X(L_LEADER_TO_ZONE, CNorCondLeaderToZone)                                                                \
    X(L_LEADER_TO_CITY, CNorCondLeaderToCity)                                                                \
    X(L_ITEM_TO_LOCATION, CNorCondItemToLocation)                                                            \
    X(L_STACK_EXISTS, CNorCondStackExists)

class CNorEvCondition {
public:
    virtual ~CNorEvCondition();
    CNorEvCondition(const CNorEvCondition&) = delete;
    CNorEvCondition& operator=(const CNorEvCondition&) = delete;

    // One of the condition's id fields equals `id`.
    virtual bool Refers(const CNorvastID& id) const = 0;
    // Inserts every id field of the condition, an empty one included.
    virtual void CollectIds(KySet<CNorvastID>& ids) const = 0;
    // The objects the condition names exist and are of the classes it needs. Never throws; a null
    // map makes every condition that names an object invalid.
    virtual bool IsValid(const INorvastObjectMap* map) const = 0;
    // The kind's fields in the current record, in both directions.
    void Stream(INorvastStream& stream) { StreamFields(stream); }

    // The built-in constant of the kind: it takes its value when the global data is loaded.
    const LEventCondCategory& GetCategory() const { return *m_category; }

protected:
    explicit CNorEvCondition(const LEventCondCategory& category) : m_category(&category) {}
    virtual void StreamFields(INorvastStream& stream) = 0;

private:
    const LEventCondCategory* m_category;
};

// The condition of a kind (a row of SCENLIB_EV_CONDITIONS), with its initial fields; null for a
// category no row serves (an unresolved one, or a row of the table that is none of the built-in
// constants).
std::unique_ptr<CNorEvCondition> CreateEvCondition(const LEventCondCategory& category);

// One condition inside the current record of the event's condition stream: "CATEGORY" as a byte
// looked up in the loaded table, then the condition's fields. Writing streams `condition`; reading
// creates the condition of the category read and lets it read its fields into `condition` (which
// is left as it was when anything fails). A category that the table lacks, or that no class serves,
// fails with "StreamLookup: Invalid lookup CATEGORY: <value>"; so does writing a null condition.
void StreamEvConditionRecord(INorvastStream& stream, std::unique_ptr<CNorEvCondition>& condition);

// A number of turns.
class CNorCondFrequency : public CNorEvCondition {
public:
    CNorCondFrequency() : CNorEvCondition(LEventCondCategory::L_FREQUENCY) {}
    bool Refers(const CNorvastID&) const override { return false; }
    void CollectIds(KySet<CNorvastID>&) const override {}
    bool IsValid(const INorvastObjectMap*) const override { return true; }
    int32_t GetFrequency() const { return m_frequency; }
    void SetFrequency(int32_t turns) { m_frequency = turns; }

protected:
    void StreamFields(INorvastStream& stream) override;

private:
    int32_t m_frequency = 1;
};

// A stack enters a location.
class CNorCondLocation : public CNorEvCondition {
public:
    CNorCondLocation() : CNorEvCondition(LEventCondCategory::L_LOCATION) {}
    bool Refers(const CNorvastID& id) const override { return id == m_location; }
    void CollectIds(KySet<CNorvastID>& ids) const override { ids.insert(m_location); }
    bool IsValid(const INorvastObjectMap* map) const override;
    const CNorvastID& GetLocation() const { return m_location; }
    void SetLocation(const CNorvastID& location) { m_location = location; }

protected:
    void StreamFields(INorvastStream& stream) override;

private:
    CNorvastID m_location;
};

// The common shape of the two city conditions.
class CNorCondCityBase : public CNorEvCondition {
public:
    bool Refers(const CNorvastID& id) const override { return id == m_city; }
    void CollectIds(KySet<CNorvastID>& ids) const override { ids.insert(m_city); }
    bool IsValid(const INorvastObjectMap* map) const override;
    const CNorvastID& GetCity() const { return m_city; }
    void SetCity(const CNorvastID& city) { m_city = city; }

protected:
    using CNorEvCondition::CNorEvCondition;
    void StreamFields(INorvastStream& stream) override;

private:
    CNorvastID m_city;
};

class CNorCondEnterCity : public CNorCondCityBase {
public:
    CNorCondEnterCity() : CNorCondCityBase(LEventCondCategory::L_ENTER_CITY) {}
};

class CNorCondOwnCity : public CNorCondCityBase {
public:
    CNorCondOwnCity() : CNorCondCityBase(LEventCondCategory::L_OWN_CITY) {}
};

// The common shape of the two conditions on one stack (or the template that makes it).
class CNorCondStackBase : public CNorEvCondition {
public:
    bool Refers(const CNorvastID& id) const override { return id == m_stack; }
    void CollectIds(KySet<CNorvastID>& ids) const override { ids.insert(m_stack); }
    bool IsValid(const INorvastObjectMap* map) const override;
    const CNorvastID& GetStack() const { return m_stack; }
    void SetStack(const CNorvastID& stack) { m_stack = stack; }

protected:
    using CNorEvCondition::CNorEvCondition;
    void StreamFields(INorvastStream& stream) override;

    CNorvastID m_stack;
};

class CNorCondKillStack : public CNorCondStackBase {
public:
    CNorCondKillStack() : CNorCondStackBase(LEventCondCategory::L_KILL_STACK) {}
};

// MISC_INT 0: the stack must exist; any other value: it must not.
class CNorCondStackExists : public CNorCondStackBase {
public:
    CNorCondStackExists() : CNorCondStackBase(LEventCondCategory::L_STACK_EXISTS) {}
    int32_t GetMiscInt() const { return m_misc; }
    void SetMiscInt(int32_t value) { m_misc = value; }

protected:
    void StreamFields(INorvastStream& stream) override;

private:
    int32_t m_misc = 0;
};

// A player owns an item of a special type.
class CNorCondOwnItem : public CNorEvCondition {
public:
    CNorCondOwnItem() : CNorEvCondition(LEventCondCategory::L_OWN_ITEM) {}
    bool Refers(const CNorvastID& id) const override { return id == m_itemType; }
    void CollectIds(KySet<CNorvastID>& ids) const override { ids.insert(m_itemType); }
    bool IsValid(const INorvastObjectMap* map) const override;
    const CNorvastID& GetItemType() const { return m_itemType; }
    void SetItemType(const CNorvastID& itemType) { m_itemType = itemType; }

protected:
    void StreamFields(INorvastStream& stream) override;

private:
    CNorvastID m_itemType;
};

// A stack's leader owns an item of a special type.
class CNorCondLeaderOwnItem : public CNorEvCondition {
public:
    CNorCondLeaderOwnItem() : CNorEvCondition(LEventCondCategory::L_LEADER_OWN_ITEM) {}
    bool Refers(const CNorvastID& id) const override { return id == m_stack || id == m_itemType; }
    void CollectIds(KySet<CNorvastID>& ids) const override;
    bool IsValid(const INorvastObjectMap* map) const override;
    const CNorvastID& GetItemType() const { return m_itemType; }
    void SetItemType(const CNorvastID& itemType) { m_itemType = itemType; }
    const CNorvastID& GetStack() const { return m_stack; }
    void SetStack(const CNorvastID& stack) { m_stack = stack; }

protected:
    void StreamFields(INorvastStream& stream) override;

private:
    CNorvastID m_itemType;
    CNorvastID m_stack;
};

// The common shape of the two conditions between two players.
class CNorCondPlayersBase : public CNorEvCondition {
public:
    bool Refers(const CNorvastID& id) const override { return id == m_player1 || id == m_player2; }
    void CollectIds(KySet<CNorvastID>& ids) const override;
    bool IsValid(const INorvastObjectMap* map) const override;
    const CNorvastID& GetPlayer1() const { return m_player1; }
    const CNorvastID& GetPlayer2() const { return m_player2; }
    void SetPlayers(const CNorvastID& player1, const CNorvastID& player2) {
        m_player1 = player1;
        m_player2 = player2;
    }

protected:
    using CNorEvCondition::CNorEvCondition;
    void StreamFields(INorvastStream& stream) override;

private:
    CNorvastID m_player1;
    CNorvastID m_player2;
};

// The relation between two players reaches a level.
class CNorCondDiplomacy : public CNorCondPlayersBase {
public:
    CNorCondDiplomacy() : CNorCondPlayersBase(LEventCondCategory::L_DIPLOMACY) {}
    const CPercent& GetDiplomacy() const { return m_diplomacy; }
    // Refused outside -100..100.
    bool SetDiplomacy(int32_t value) { return m_diplomacy.Set(value); }

protected:
    void StreamFields(INorvastStream& stream) override;

private:
    CPercent m_diplomacy;
};

class CNorCondAlliance : public CNorCondPlayersBase {
public:
    CNorCondAlliance() : CNorCondPlayersBase(LEventCondCategory::L_ALLIANCE) {}
};

class CNorCondLootRuin : public CNorEvCondition {
public:
    CNorCondLootRuin() : CNorEvCondition(LEventCondCategory::L_LOOT_RUIN) {}
    bool Refers(const CNorvastID& id) const override { return id == m_ruin; }
    void CollectIds(KySet<CNorvastID>& ids) const override { ids.insert(m_ruin); }
    bool IsValid(const INorvastObjectMap* map) const override;
    const CNorvastID& GetRuin() const { return m_ruin; }
    void SetRuin(const CNorvastID& ruin) { m_ruin = ruin; }

protected:
    void StreamFields(INorvastStream& stream) override;

private:
    CNorvastID m_ruin;
};

// A share of the land is transformed.
class CNorCondTerraform : public CNorEvCondition {
public:
    CNorCondTerraform() : CNorEvCondition(LEventCondCategory::L_TRANSFORM_LAND) {}
    bool Refers(const CNorvastID&) const override { return false; }
    void CollectIds(KySet<CNorvastID>&) const override {}
    bool IsValid(const INorvastObjectMap*) const override { return true; }
    const CPercent& GetLandPercent() const { return m_land; }
    // Refused outside -100..100.
    bool SetLandPercent(int32_t value) { return m_land.Set(value); }

protected:
    void StreamFields(INorvastStream& stream) override;

private:
    CPercent m_land;
};

class CNorCondVisitSite : public CNorEvCondition {
public:
    CNorCondVisitSite() : CNorEvCondition(LEventCondCategory::L_VISIT_SITE) {}
    bool Refers(const CNorvastID& id) const override { return id == m_site; }
    void CollectIds(KySet<CNorvastID>& ids) const override { ids.insert(m_site); }
    bool IsValid(const INorvastObjectMap* map) const override;
    const CNorvastID& GetSite() const { return m_site; }
    void SetSite(const CNorvastID& site) { m_site = site; }

protected:
    void StreamFields(INorvastStream& stream) override;

private:
    CNorvastID m_site;
};

// A stack's leader reaches a location.
class CNorCondLeaderToZone : public CNorEvCondition {
public:
    CNorCondLeaderToZone() : CNorEvCondition(LEventCondCategory::L_LEADER_TO_ZONE) {}
    bool Refers(const CNorvastID& id) const override { return id == m_stack || id == m_location; }
    void CollectIds(KySet<CNorvastID>& ids) const override;
    bool IsValid(const INorvastObjectMap* map) const override;
    const CNorvastID& GetStack() const { return m_stack; }
    void SetStack(const CNorvastID& stack) { m_stack = stack; }
    const CNorvastID& GetLocation() const { return m_location; }
    void SetLocation(const CNorvastID& location) { m_location = location; }

protected:
    void StreamFields(INorvastStream& stream) override;

private:
    CNorvastID m_stack;
    CNorvastID m_location;
};

// A stack's leader reaches a city.
class CNorCondLeaderToCity : public CNorEvCondition {
public:
    CNorCondLeaderToCity() : CNorEvCondition(LEventCondCategory::L_LEADER_TO_CITY) {}
    bool Refers(const CNorvastID& id) const override { return id == m_stack || id == m_city; }
    void CollectIds(KySet<CNorvastID>& ids) const override;
    bool IsValid(const INorvastObjectMap* map) const override;
    const CNorvastID& GetStack() const { return m_stack; }
    void SetStack(const CNorvastID& stack) { m_stack = stack; }
    const CNorvastID& GetCity() const { return m_city; }
    void SetCity(const CNorvastID& city) { m_city = city; }

protected:
    void StreamFields(INorvastStream& stream) override;

private:
    CNorvastID m_stack;
    CNorvastID m_city;
};

// An item of a special type is brought to a location.
class CNorCondItemToLocation : public CNorEvCondition {
public:
    CNorCondItemToLocation() : CNorEvCondition(LEventCondCategory::L_ITEM_TO_LOCATION) {}
    bool Refers(const CNorvastID& id) const override { return id == m_itemType || id == m_location; }
    void CollectIds(KySet<CNorvastID>& ids) const override;
    bool IsValid(const INorvastObjectMap* map) const override;
    const CNorvastID& GetItemType() const { return m_itemType; }
    void SetItemType(const CNorvastID& itemType) { m_itemType = itemType; }
    const CNorvastID& GetLocation() const { return m_location; }
    void SetLocation(const CNorvastID& location) { m_location = location; }

protected:
    void StreamFields(INorvastStream& stream) override;

private:
    CNorvastID m_itemType;
    CNorvastID m_location;
};
