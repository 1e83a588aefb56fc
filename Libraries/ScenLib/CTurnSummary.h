#pragma once
// What happened to each player since its last turn: spells cast on it, battles against it, its
// stacks killed, created or changing owner, its cities captured and its rods broken. The server adds
// entries as these things happen and hands a player its entries when its turn starts. Saved with a
// game and sent in messages; the scenario tables do not carry it.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/KyVector.h"
#include "KyBase/b_s.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"

#include <cstdint>

struct CTurnSummaryEntry {
    enum EType : int32_t {
        kSpell = 0,        // a spell was cast by the other player
        kBattle = 1,       // the other player's object attacked one of the player's
        kKilledStack = 2,  // a stack of the player was killed
        kCapture = 3,      // a city of the player was captured
        kRod = 4,          // a rod of the player was broken
        kCreatedStack = 5, // a stack was created for the player
        kOwnerChange = 6,  // a stack changed owner; `acquired` when the player gained it
    };

    CNorvastID player;
    CKyPoint position;
    int32_t type = kSpell;
    CNorvastID spellOtherPlayer;
    CNorvastID spell;
    CNorvastID spellTargetStack;
    b_s spellTargetStackName;
    CNorvastID battleOtherPlayer;
    CNorvastID attacker;
    b_s attackerName;
    CNorvastID defender;
    b_s defenderName;
    CNorvastID killedStack;
    b_s killedStackName;
    CNorvastID capturedCity;
    CNorvastID createdStack;
    b_s createdStackName;
    CNorvastID changedStack;
    b_s changedStackName;
    bool acquired = false;
};

class CTurnSummary : public INorScenarioObject {
public:
    static constexpr int kType = kIdTypeTurnSummary;
    using Entries = KyVector<CTurnSummaryEntry>;

    explicit CTurnSummary(const CNorvastID& id);
    ~CTurnSummary() override;

    // Stream "STurnSum.dbf", its length under the count type TURN_SUMMARY_ENTRIES; nothing in the
    // scenario tables. An entry of an unknown type is an invalid stream.
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;

    const Entries& GetEntries() const { return m_entries; }
    // Empties `result`, then appends a copy of each of the player's entries in list order.
    void GetEntriesOfPlayer(const CNorvastID& player, Entries& result) const;
    void RemoveEntriesOfPlayer(const CNorvastID& player);
    void AddEntry(const CTurnSummaryEntry& entry);

private:
    Entries m_entries;
};

// Category and number of the scenario identifier, type TS, counter 0.
CNorvastID GetTurnSummaryId(const CNorvastID& scenarioId);
// The turn summary of the map, for reading or for change; null when absent or of another class.
CTurnSummary* GetTurnSummary(const INorvastObjectMap* map);
CTurnSummary* GetTurnSummaryForChange(INorvastObjectMap* map);

// The entries the server adds. Each finds the turn summary for change and appends one entry; false
// when the map has no turn summary. An object is described by its kind: a stack by its cell, its
// leader's name and its owner; a fortification by its entrance, its name and its owner; a ruin by
// its entrance and its title, without an owner.
// A spell: the target stack's leader names the entry; false when a stack is given that is missing.
bool AddSpellEntry(INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& otherPlayer,
                   const CNorvastID& spell, const CKyPoint& position, const CNorvastID& stack);
// A battle, for the defender's owner at the defender's place. False when either object is missing
// or of another kind; true without an entry when the defender has no owner.
bool AddBattleEntry(INorvastObjectMap* map, const CNorvastID& attacker, const CNorvastID& defender);
// For the object's owner; false when the object is missing, of another kind or has no owner.
bool AddKilledStackEntry(INorvastObjectMap* map, const CNorvastID& object);
bool AddCaptureEntry(INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& city);
bool AddRodEntry(INorvastObjectMap* map, const CNorvastID& player, const CKyPoint& position);
bool AddCreatedStackEntry(INorvastObjectMap* map, const CNorvastID& object);
// For the given player; false when the object is missing or of another kind.
bool AddOwnerChangeEntry(INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& object,
                         bool acquired);
