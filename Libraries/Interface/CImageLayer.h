#pragma once
// A picture that is not an interface: a few images stacked by depth and drawn around a point, each
// with the image point that lands on that point (its hot spot). The mouse cursor's picture; shared
// by counted pointer.
#include "KyBase/KyGeometry.h"
#include "KyBase/refcount_ptr.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class IKyImage2;
class IKyRenderer2;

class CImageLayer {
public:
    // No entries; the default clip is the interface manager's screen area at this time (empty
    // without a manager).
    CImageLayer();
    ~CImageLayer();
    CImageLayer(const CImageLayer&) = delete;
    CImageLayer& operator=(const CImageLayer&) = delete;

    // Takes the image and inserts it before the first entry of a higher z; a null clip is the default
    // clip. False for a null image or a z that is present; the layer takes the image all the same and
    // deletes a refused one, so that no caller leaks it.
    bool AddImage(IKyImage2* image, const CKyPoint* hotSpot, const CKyRect* clip, int32_t z);
    // Deletes the entry of that z, if any.
    void RemoveLayer(int32_t z);
    bool Contains(int32_t z) const;
    size_t GetCount() const { return m_entries.size(); }
    // Every entry in ascending z, whole, at position - hot spot, clipped to its clip.
    void Draw(IKyRenderer2* target, const CKyPoint* position);

private:
    struct Entry {
        refcount_ptr<IKyImage2> image;
        CKyPoint hotSpot;
        CKyRect clip;
        int32_t z;
    };
    std::vector<Entry> m_entries;
    CKyRect m_defaultClip;
};
