#include "Interface/CFormattedTextImpl.h"

#include "Display2/CLockedSurface.h"

CTextElements CFormattedTextImpl::BuildElements(const char*) const {
    return {};
}

CTextLine CFormattedTextImpl::LayoutLine(std::vector<CTextElement>&, size_t, int32_t) {
    return {};
}

CKyPoint CFormattedTextImpl::DrawLines(CLockedSurface*, const CKyRect&, bool, bool,
                                       std::vector<CTextElement>&, int32_t) {
    return CKyPoint(-1, -1);
}

CKyPoint& CFormattedTextImpl::DrawText(CKyPoint& out, CLockedSurface*, const char*, const CKyRect&, bool) {
    out = CKyPoint(0, 0);
    return out;
}

CKyPoint& CFormattedTextImpl::GetCaretPos(CKyPoint& out, const char*, const char*, const CKyRect&) {
    out = CKyPoint(0, 0);
    return out;
}

const char* CFormattedTextImpl::GetCharAbove(const char*, const char* position, const CKyRect&) {
    return position;
}

const char* CFormattedTextImpl::GetCharBelow(const char*, const char* position, const CKyRect&) {
    return position;
}

void CFormattedTextImpl::GetWordEnds(std::vector<const char*>& out, const char*) {
    out.clear();
}

void CFormattedTextImpl::GetLineStarts(std::vector<const char*>& out, const char*, const CKyRect&) {
    out.clear();
}

void CFormattedTextImpl::GetWordEndsIn(std::vector<const char*>& out, const char*, const char*, const char*) {
    out.clear();
}

int32_t CFormattedTextImpl::GetHeightAt(const char*, const char*) {
    return 0;
}

CKyPoint& CFormattedTextImpl::Measure(CKyPoint& out, const char*) {
    out = CKyPoint(0, 0);
    return out;
}

int32_t CFormattedTextImpl::GetWidth(const char*) {
    return 1;
}

int32_t CFormattedTextImpl::GetHeight(const char*, int32_t) {
    return 0;
}

void CFormattedTextImpl::CollectColours(const char*, std::vector<uint32_t>& list) {
    list.clear();
}

void CFormattedTextImpl::CollectBackColours(const char*, std::vector<uint32_t>& list) {
    list.clear();
}

void CFormattedTextImpl::CollectOutlineColours(const char*, std::vector<uint32_t>& list) {
    list.clear();
}

const char* CFormattedTextImpl::SkipMarkup(const char* text) {
    return text;
}

namespace {
refcount_ptr<IFormattedText>& FormattedTextEngine() {
    static refcount_ptr<IFormattedText> engine;
    return engine;
}
} // namespace

refcount_ptr<IFormattedText> GetFormattedText() {
    refcount_ptr<IFormattedText>& engine = FormattedTextEngine();
    if (!engine.get()) engine.reset(new CFormattedTextImpl);
    return engine;
}

void ReleaseFormattedText() {
    FormattedTextEngine().reset();
}
