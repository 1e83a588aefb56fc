#pragma once
// The picture store of the capital screen: for each of the four playable races the buildings that
// have pictures, each with the picture layers that show it (position, drawing layer, animation
// delays, sound flag and pointer area). Filled once at start-up from the capital layer file, then
// compared with the game's building types and only read, except for the layers' shown marks.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/refcount_ptr.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

// One picture of a building; its name is the picture's and the sound's name.
class CCityLayer {
public:
    static constexpr size_t kNameSize = 16;

    CCityLayer() = default;

    // Keeps at most 15 characters.
    void SetName(const char* name);
    const char* GetName() const { return m_name; }
    void SetPosition(const CKyPoint& p) { m_position = p; }
    const CKyPoint& GetPosition() const { return m_position; }
    void SetLayer(int32_t layer) { m_layer = layer; }
    int32_t GetLayer() const { return m_layer; }
    void SetDelay(int32_t seconds, int32_t randomSeconds) {
        m_delay = seconds;
        m_randomDelay = randomSeconds;
    }
    int32_t GetDelay() const { return m_delay; }
    int32_t GetRandomDelay() const { return m_randomDelay; }
    void SetArea(const CKyPoint& start, const CKyPoint& end) {
        m_areaStart = start;
        m_areaEnd = end;
    }
    const CKyPoint& GetAreaStart() const { return m_areaStart; }
    const CKyPoint& GetAreaEnd() const { return m_areaEnd; }
    void SetLabel(const std::string& label) { m_label = label; }
    const std::string& GetLabel() const { return m_label; }
    void SetImageFlag(bool flag) { m_imageFlag = flag; }
    bool GetImageFlag() const { return m_imageFlag; }
    void SetHasSound(bool sound) { m_hasSound = sound; }
    bool GetHasSound() const { return m_hasSound; }
    void SetShown(bool shown) { m_shown = shown; }
    bool IsShown() const { return m_shown; }
    // Both corners included.
    bool AreaHolds(const CKyPoint& p) const {
        return m_areaStart.x <= p.x && p.x <= m_areaEnd.x && m_areaStart.y <= p.y && p.y <= m_areaEnd.y;
    }

private:
    char m_name[kNameSize] = {};
    CKyPoint m_position{-1, -1};
    int32_t m_layer = -1;
    int32_t m_delay = -1;
    int32_t m_randomDelay = -1;
    CKyPoint m_areaStart{-1, -1};
    CKyPoint m_areaEnd{-1, -1};
    std::string m_label;
    bool m_imageFlag = false;
    bool m_hasSound = false;
    bool m_shown = false;
};

// A building of the capital picture; the empty id is the race's base picture (the city without
// buildings). Its pictures replace those of the replaced building on screen.
class CCityBuilding {
public:
    explicit CCityBuilding(const CNorvastID& id) : m_id(id) {}
    CCityBuilding(const CCityBuilding&) = delete;
    CCityBuilding& operator=(const CCityBuilding&) = delete;

    const CNorvastID& GetId() const { return m_id; }
    void SetReplaced(const CNorvastID& id) { m_replaced = id; }
    const CNorvastID& GetReplaced() const { return m_replaced; }
    // Takes the layer; always true.
    bool AddLayer(CCityLayer* layer);
    void GetLayers(std::vector<CCityLayer*>& out) const;
    const std::vector<std::unique_ptr<CCityLayer>>& Layers() const { return m_layers; }

private:
    CNorvastID m_id;
    CNorvastID m_replaced;
    std::vector<std::unique_ptr<CCityLayer>> m_layers;
};

class CCityData {
public:
    // The process-wide store, made with four empty lists on first use and released at exit.
    static refcount_ptr<CCityData> GetRef();

    CCityData() = default;
    CCityData(const CCityData&) = delete;
    CCityData& operator=(const CCityData&) = delete;

    // Appends a new building (never looks for one of the same id). Null for a race other than the
    // four playable ones.
    CCityBuilding* Add(const LRaceCategory& race, const CNorvastID& id);
    // The race's first building of that id; null when there is none or for another race.
    CCityBuilding* Find(const LRaceCategory& race, const CNorvastID& id) const;
    // The race's buildings in order (not owned by the list); empty for another race.
    void GetBuildings(const LRaceCategory& race, std::vector<CCityBuilding*>& out) const;
    // True when the buildings of the four races, the base pictures left out and a building listed
    // twice counted twice, are exactly the game's building types.
    bool Validate() const;
    // Every building of every race goes.
    void Clear();

private:
    using List = std::vector<std::unique_ptr<CCityBuilding>>;
    // L_HUMAN, L_HERETIC, L_DWARF, L_UNDEAD; -1 for another race.
    static int RaceIndex(const LRaceCategory& race);

    std::array<List, 4> m_lists;
};
