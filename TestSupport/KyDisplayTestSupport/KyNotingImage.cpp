/*
 * Writes the draws and the deletion of test images as lines in one journal, so the order of the
 * lines shows the order of events across several images.
 */
#include "TestSupport/KyDisplayTestSupport/KyNotingImage.h"

namespace kytest {

NotingImage::NotingImage(std::vector<std::string>* journal, std::string name, CKyPoint s)
    : size(s), m_journal(journal), m_name(std::move(name)) {}

NotingImage::~NotingImage() {
    // The journal is a plain pointer, so it has to outlive the image.
    m_journal->push_back(m_name + " deleted");
}

CKyPoint* NotingImage::GetSize(CKyPoint* out) {
    if (out) *out = size;
    return out;
}

void NotingImage::Draw(IKyRenderer2*, const CKyPoint* position, const CKyPoint* srcOffset, const CKyPoint* s,
                       const CKyRect* clip) {
    // Position must not be null; the other points and the clip may be.
    std::string line = m_name + " at " + std::to_string(position->x) + "," + std::to_string(position->y);
    if (srcOffset) line += " from " + std::to_string(srcOffset->x) + "," + std::to_string(srcOffset->y);
    if (s) line += " size " + std::to_string(s->x) + "," + std::to_string(s->y);
    if (clip)
        line += " clip " + std::to_string(clip->x1) + "," + std::to_string(clip->y1) + "," +
                std::to_string(clip->x2) + "," + std::to_string(clip->y2);
    m_journal->push_back(line);
}

} // namespace kytest
