/*
 * Keeps a list of images sorted by depth and draws it front to back of the vector, so higher
 * depths cover lower ones. AddImage maintains the order that Draw relies on.
 */
#include "Interface/CImageLayer.h"

#include "Display2/IKyImage2.h"
#include "Interface/CInterfManager.h"

#include <algorithm>

CImageLayer::CImageLayer() {
    refcount_ptr<CInterfManager> manager = GetInterfManager();
    // Copied by value: a later change of the manager's screen area does not reach this layer.
    if (manager) m_defaultClip = *manager->GetScreenArea();
}

CImageLayer::~CImageLayer() = default;

bool CImageLayer::AddImage(IKyImage2* image, const CKyPoint* hotSpot, const CKyRect* clip, int32_t z) {
    if (!image || Contains(z)) {
        delete image;
        return false;
    }
    // With depths 1 and 5 present, 3 goes before the 5; with nothing higher the search gives end()
    // and the image is appended.
    const auto at = std::find_if(m_entries.begin(), m_entries.end(), [z](const Entry& e) { return e.z > z; });
    m_entries.insert(at, Entry{refcount_ptr<IKyImage2>(image), hotSpot ? *hotSpot : CKyPoint(),
                               clip ? *clip : m_defaultClip, z});
    return true;
}

void CImageLayer::RemoveLayer(int32_t z) {
    const auto at =
        std::find_if(m_entries.begin(), m_entries.end(), [z](const Entry& e) { return e.z == z; });
    if (at != m_entries.end()) m_entries.erase(at);
}

bool CImageLayer::Contains(int32_t z) const {
    return std::any_of(m_entries.begin(), m_entries.end(), [z](const Entry& e) { return e.z == z; });
}

void CImageLayer::Draw(IKyRenderer2* target, const CKyPoint* position) {
    const CKyPoint at = position ? *position : CKyPoint();
    for (const Entry& e : m_entries) {
        CKyPoint size;
        e.image->GetSize(&size);
        // A hot spot of (5, 3) drawn at (100, 100) puts the image's corner at (95, 97).
        const CKyPoint place = at - e.hotSpot;
        e.image->Draw(target, &place, nullptr, &size, &e.clip);
    }
}
