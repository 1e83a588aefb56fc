#pragma once
// The mountains of a scenario: the pieces that cells of mountain ground are drawn with, squares of
// 1, 2, 3 or 5 cells each with an image and the race whose land it stands on, numbered by the
// object's own counter. One object holds them all; the map view draws them and the server lays
// them anew. Pieces are added and removed only by the mountain visitors.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/KyMap.h"
#include "KyBase/KyVector.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StreamFieldHelpers.h"

#include <cstdint>
#include <functional>

class CVisitorCreateMountain;
class CVisitorDestroyMountain;

struct CMountainPiece {
    int32_t number = 0;
    CKyPoint position;
    CScenSize size;
    int32_t image = 0;
    LRaceCategory race;

    // x .. x + w - 1, y .. y + h - 1.
    CKyRect GetRect() const { return CKyRect::FromPosSize(position.x, position.y, size.width, size.height); }
};

class CNorMountains : public INorScenarioObject {
public:
    static constexpr int kType = kIdTypeMountains;
    using Pieces = KyMap<int32_t, CMountainPiece, std::less<int32_t>>;

    explicit CNorMountains(const CNorvastID& id);
    ~CNorMountains() override;

    const Pieces& GetPieces() const { return m_pieces; }
    int32_t GetNextNumber() const { return m_next; }
    // The piece of that number, or null.
    const CMountainPiece* FindMountain(int32_t number) const;
    // Appends, in ascending number, every piece that shares a cell with the rectangle (x2 and y2
    // exclusive).
    void CollectOverlapping(const CKyRect& rect, KyVector<int32_t>& numbers) const;

    // Refused when a piece overlaps the rectangle, when it covers no cell, or when the next number
    // is taken or the last one; otherwise the piece takes the next number, which is written to
    // `number` when given.
    bool AddMountain(const CVisitorCreateMountain& visitor, const CKyPoint& position, const CScenSize& size,
                     int32_t image, const LRaceCategory& race, int32_t* number);
    // Refused when there is no such piece.
    bool RemoveMountain(const CVisitorDestroyMountain& visitor, int32_t number);

    // Stream "SMounts.dbf": the count (count type MOUNTAINS), then one record per piece in ascending
    // number.
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;
    void FillSchemaSample() override;

private:
    Pieces m_pieces;
    int32_t m_next = 0;
};

// Category and number of the scenario identifier, type ML, counter 0.
CNorvastID GetMountainsId(const CNorvastID& scenarioId);
// The mountains of the object map, for reading or for change; null when absent.
CNorMountains* GetMountains(const INorvastObjectMap* map);
CNorMountains* GetMountainsForChange(INorvastObjectMap* map);
// CollectOverlapping of the object map's mountains; nothing without them.
void CollectMountainsIn(const CKyRect& rect, const INorvastObjectMap* map, KyVector<int32_t>& numbers);
