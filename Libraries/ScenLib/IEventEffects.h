#pragma once
// The effects of a scenario event as the files below the event read them: an effect that names an
// event, and the item queries that count what every event gives. The event owns its conditions and
// effects and so sits above them; those files know it only through this.
#include <cstdint>

class CNorEvEffect;
class CNorvastID;
class INorvastObjectMap;

class IEventEffects {
public:
    virtual int32_t GetEffectCount() const = 0;
    // Null for an index outside the list.
    virtual const CNorEvEffect* GetEffect(int32_t index) const = 0;

protected:
    ~IEventEffects() = default;
};

// The event under the id; null when absent or of another class.
const IEventEffects* FindEventEffects(const INorvastObjectMap* map, const CNorvastID& event);
