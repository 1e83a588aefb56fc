#pragma once
// The named iso layers every placed image sits on. Their values come from the table
// "IIsoLay.dbf" (read once per run), so the drawing order of the map is data, not code.
#include <cstdint>
#include <map>

class IDBenvironment;
class CDBTable;

class CIsoLayer {
public:
    explicit CIsoLayer(const char* name);
    CIsoLayer(const CIsoLayer&) = delete;
    CIsoLayer& operator=(const CIsoLayer&) = delete;

    const char* GetName() const { return m_name; }
    // 2 x the table's number; 0 until loaded.
    int32_t GetValue() const { return m_value; }
    void SetValue(int32_t value) { m_value = value; }

private:
    const char* m_name;
    int32_t m_value = 0;
};

// The largest number a table may give: the placed-image key of the engine holds 12 bits of value.
constexpr int32_t kIsoLayerMaxNumber = 2047;

namespace IsoLayers {
extern CIsoLayer FOG, FOG_BORDER, TREES, MOUNTAINS, ROADS, CAPITALS, VILLAGES, RIOTS, FLAGS, SHIELDS, STACKS,
    STACKS_SHADOW, LANDMARKS, LMARK_GROUND, SITES, BAGS, TOMBS, RUINS, RODS, CRYSTALS, LOCATIONS,
    LOCATIONS_TOP, STACK_DEATH, STACK_CREATE, STACK_OWNER, SPELLS_GROUND1, SPELLS_GROUND2, SPELLS_UNDER1,
    SPELLS_UNDER2, SPELLS_FRONT1, SPELLS_FRONT2, SPELLS_OVER1, SPELLS_OVER2, SPELLS_TOP1, SPELLS_TOP2,
    MOUNTAIN_REMOVE, SYM_LOCATION_SEL, SYM_STACK_SEL, SYM_STACK_BATTLE, SYM_MOVE_PATH, SYM_OBJECTIVE,
    SYM_SHADOW, SYM_INVISIBLE, SYM_STACK_HIGHLITE, SYM_SPELL_AREA, SYM_SPELL_FOG, GRID, SMOOTH_SCROLLING,
    TILE_HIGHLIGHT, CLOUD_IMAGE, CLOUD_SHADOW, BANNERS;
} // namespace IsoLayers

struct IsoLayerNameLess {
    bool operator()(const char* a, const char* b) const;
};
// Every layer by its name, in name order (strcmp).
const std::map<const char*, CIsoLayer*, IsoLayerNameLess>& IsoLayerRegistry();

// The layer of the name, compared upper-cased, or null.
CIsoLayer* FindIsoLayer(const char* name);

// Reads "IIsoLay.dbf" of the folder: every record, then the check for missing layers. Every fault
// throws a KyDbException with its message; the values stored before it stay. The numbers used are
// remembered for the run, so a second load fails with the duplicate messages.
void LoadIsoLayers(const char* folder, IDBenvironment* env);
// One record of the table.
void ReadIsoLayerRecord(CDBTable& table);
// Throws one message naming, a line each in name order, every layer still without a value.
void CheckIsoLayers();
// Forgets every value and used number, as at the start of a run.
void ResetIsoLayers();
