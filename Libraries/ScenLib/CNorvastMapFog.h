#pragma once
// The fog of war of one player: one bit per map cell, set while the cell is hidden from the
// player. Row y starts at byte y * side / 8; cell x of the row is bit x mod 8 (bit 0 the least
// significant) of byte x / 8. The player names its fog by FOG_ID; the rules set and clear it and the
// map view draws it.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/KyVector.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/MapCellSet.h"
#include "ScenLib/ScenIdTypes.h"

#include <cstdint>

class CNorvastMapFog : public INorScenarioObject {
public:
    static constexpr int kType = kIdTypeFog;

    // Side 0 and no bits until it is read.
    explicit CNorvastMapFog(const CNorvastID& id);
    // The fog of a scenario built in code: every cell hidden (`fogged`) or open. A side that is no
    // map side gives the empty fog of side 0.
    CNorvastMapFog(const CNorvastID& id, int32_t side, bool fogged);
    ~CNorvastMapFog() override;

    int32_t GetSide() const { return m_side; }
    // side * side / 8 bytes.
    const KyVector<uint8_t>& GetBits() const { return m_bits; }

    // 0 <= x < side and 0 <= y < side.
    bool IsInside(const CKyPoint& cell) const;
    // False outside; else the cell's bit.
    bool GetFog(bool& fogged, const CKyPoint& cell) const;

    // Sets or clears the bits of the rectangle (x2 and y2 exclusive): false when it reaches outside
    // the map. With a list, every cell whose bit changed enters it with its new bit, and then every
    // neighbour inside the map of a cell in the list that is not in the list yet enters with its
    // present bit; the whole map at once enters nothing of its own.
    bool SetFog(bool value, const CKyRect& rect, FogChangeSet* changes = nullptr);
    // SetFog on the cell's 1 x 1 rectangle.
    bool SetFogCell(bool value, const CKyPoint& cell, FogChangeSet* changes = nullptr);

    // The side through the count stream (count type FOG), then stream "SFog.dbf" under FOG_ID, one
    // record per row: "POS_Y" and the row's bytes as "FOG".
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;
    void FillSchemaSample() override;

private:
    int32_t RowBytes() const { return m_side / 8; }
    void SetBit(const CKyPoint& cell, bool value);

    int32_t m_side = 0;
    KyVector<uint8_t> m_bits;
};

// The fog of the player's FOG_ID, for reading or for change; null when the player or its fog is
// absent.
CNorvastMapFog* GetPlayerFog(const INorvastObjectMap* map, const CNorvastID& player);
CNorvastMapFog* GetPlayerFogForChange(INorvastObjectMap* map, const CNorvastID& player);
// The player's fog bit of the cell. A cell outside the fog, and any cell of a player without a
// fog, counts as hidden.
bool GetFogAt(const INorvastObjectMap* map, const CNorvastID& player, const CKyPoint& cell);
