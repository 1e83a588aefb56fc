/*
 * Puts drifting clouds and their shadows on two layers of the map. The constructor builds the
 * cloud records for the map's size and joins an animator; Show then gives each record a random
 * picture, and Update drifts the records that got one and moves their images along.
 */
#include "ImgLib/Iso/CMapClouds.h"

#include "Display2/CKyPresentationManager.h"
#include "Display2/IKyImage2.h"
#include "Display2/IKyRenderer2.h"
#include "ImgLib/CImageLibrary.h"
#include "ImgLib/Images/ObjectImg/MapObjectImages.h"
#include "IsoEngine/CIsoLayer.h"
#include "IsoEngine/IsoEngine.h"
#include "KyBase/KyRandom.h"

#include <string>

namespace {

// "CLOUDI" + suffix gives "CLOUDS" + the same suffix.
std::string CloudShadowName(const std::string& picture) {
    std::string shadow = picture;
    // Names of five characters or fewer have no sixth letter to change and come back as they are.
    if (shadow.size() > 5) shadow[5] = 'S';
    return shadow;
}

} // namespace

CMapClouds::CMapClouds(IKyAnimator2* animator) {
    const int32_t n = IsoEngineGetMapSize().x;
    m_band = CloudBandFor(n);
    m_clouds = BuildCloudRecords(n, m_band);
    if (!animator) {
        refcount_ptr<CKyPresentationManager> manager = GetPresentationManager();
        animator = manager ? manager->GetAnimator() : nullptr;
    }
    // Kept only when the animator accepted this object, so the destructor removes nothing that was
    // never added.
    if (animator && animator->AddAnimation(this)) m_animator = animator;
}

CMapClouds::~CMapClouds() {
    if (m_animator) m_animator->RemoveAnimation(this);
}

void CMapClouds::Show() {
    // Clears both layers first, so calling Show again replaces the clouds instead of doubling
    // them.
    Hide();
    ImageNames names;
    MatchCloudNames(names, true);
    std::vector<std::string> pictures;
    for (const b_s& name : names)
        pictures.emplace_back(name.c_str());
    CFFImgFactory* pack = ImageLibraryPack(kImageSlotIsoCmon);
    for (CloudRecord& cloud : m_clouds) {
        // Cleared before loading, so that Update passes over a cloud whose picture could not be
        // loaded.
        cloud.shown = 0;
        cloud.shadow = 0;
        const uint32_t b = RandomModulo(static_cast<uint32_t>(pictures.size()));
        IKyImage2* picture =
            b < pictures.size() ? ImageLibraryLoadImage(pack, pictures[b].c_str(), false, false) : nullptr;
        if (!picture) continue;
        IKyImage2* shadow = ImageLibraryLoadImage(pack, CloudShadowName(pictures[b]).c_str(), false, false);
        // Starts the shadow on the picture's frame, wrapped to its own count: frame 7 with 5
        // shadow frames gives 2.
        if (shadow && shadow->GetFrameCount() > 0)
            shadow->SetFrame(picture->GetFrame() % shadow->GetFrameCount());
        cloud.shown = 1;
        cloud.shadow = shadow ? 1 : 0;
        IsoAddImage(cloud.anchor, &IsoLayers::CLOUD_IMAGE, picture, cloud.dx, cloud.dy);
        if (shadow) IsoAddImage(cloud.anchor, &IsoLayers::CLOUD_SHADOW, shadow, cloud.dx, cloud.dy);
    }
}

void CMapClouds::Hide() {
    IsoRemoveLayerImages(&IsoLayers::CLOUD_IMAGE);
    IsoRemoveLayerImages(&IsoLayers::CLOUD_SHADOW);
}

void CMapClouds::Update() {
    for (CloudRecord& cloud : m_clouds) {
        if (!cloud.shown) continue;
        DriftCloud(cloud, m_band);
        IsoMoveImage(cloud.anchor, &IsoLayers::CLOUD_IMAGE, cloud.anchor, cloud.dx, cloud.dy);
        // The shadow gets the same offsets as its picture, which keeps the pair together.
        if (cloud.shadow)
            IsoMoveImage(cloud.anchor, &IsoLayers::CLOUD_SHADOW, cloud.anchor, cloud.dx, cloud.dy);
    }
}
