#include "IsoEngine/CIsoEngineGround.h"

#include "Display2/IKyImage2.h"
#include "IsoEngine/IsoGroundPictures.h"

// Placeholder until the ground engine lands: it keeps the indexer and refuses everything.
struct CIsoEngineGround::Impl {
    int32_t n = 0;
    std::unique_ptr<IIsoGroundIndexer> indexer;
};

CIsoEngineGround::CIsoEngineGround(const CKyRect&, int32_t n, IIsoGroundIndexer* indexer)
    : m_impl(std::make_unique<Impl>()) {
    m_impl->n = n;
    m_impl->indexer.reset(indexer);
}
CIsoEngineGround::~CIsoEngineGround() = default;
void CIsoEngineGround::Draw(IKyRenderer2*, const CKyPoint&, const CKyRect&) {}
int32_t CIsoEngineGround::AddLayer(bool) {
    return -1;
}
bool CIsoEngineGround::AddTile(int32_t, IIsoGround2* tile) {
    delete tile;
    return false;
}
bool CIsoEngineGround::AddBorder(int32_t, int32_t, IIsoBorder* border) {
    delete border;
    return false;
}
void CIsoEngineGround::SetDefaultLayer(int32_t) {}
void CIsoEngineGround::SetCellLayer(const CKyPoint&, int32_t) {}
void CIsoEngineGround::SetCellFog(const CKyPoint&, bool) {}
bool CIsoEngineGround::SetFaceImage(IKyImage2* face) {
    delete face;
    return false;
}
bool CIsoEngineGround::SetStillBackground(IIsoStillBackground* background) {
    delete background;
    return false;
}
bool CIsoEngineGround::SetAnimatedBackground(bool) {
    return false;
}
void CIsoEngineGround::SetViewRect(const CKyRect&) {}
void CIsoEngineGround::FollowScroll(const CKyPoint&) {}
int32_t CIsoEngineGround::GetMapSize() const {
    return m_impl->n;
}
