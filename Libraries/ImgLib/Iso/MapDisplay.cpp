/*
 * Owns the fog registry and the clouds of the running game and switches the map's background.
 * SetUpMapDisplay and TearDownMapDisplay bracket their life, while the option functions may
 * replace the background or the clouds in between. Fog images hold counted copies of the registry,
 * so dropping the handle here does not destroy it under them.
 */
#include "ImgLib/Iso/MapDisplay.h"

#include "ImgLib/CImageLibrary.h"
#include "ImgLib/Images/ObjectImg/ImagePick.h"
#include "ImgLib/Images/ObjectImg/MapObjectImages.h"
#include "ImgLib/Images/TerrainImg/TerrainImages.h"
#include "ImgLib/Iso/CMapClouds.h"
#include "ImgLib/Iso/GroundLayerSet.h"
#include "IsoEngine/IsoEngine.h"

#include <memory>

namespace {

refcount_ptr<FogVisibilityRegistry>& RegistryHandle() {
    static refcount_ptr<FogVisibilityRegistry> handle;
    return handle;
}

std::unique_ptr<CMapClouds>& CloudsHandle() {
    static std::unique_ptr<CMapClouds> clouds;
    return clouds;
}

} // namespace

bool SetUpMapDisplay(bool animated, bool clouds) {
    // The result is kept for the caller; a failure does not stop the steps below.
    const bool layers = CreateGroundLayerSet(GroundImageSet::Get());
    ApplyAnimatedMap(animated);
    RegistryHandle() = refcount_ptr<FogVisibilityRegistry>(new FogVisibilityRegistry);
    SetMapClouds(clouds);
    return layers;
}

void TearDownMapDisplay() {
    SetMapClouds(false);
    RegistryHandle() = refcount_ptr<FogVisibilityRegistry>();
    DestroyGroundLayerSet();
}

void ApplyAnimatedMap(bool animated) {
    SetAnimatedMap(animated);
    if (animated)
        IsoEngineSetFaceImage(GetWaterBackgroundImage());
    else
        IsoEngineSetStillBackground(GroundImageSet::Get().GetStillBackground());
    IsoEngineSetAnimatedBackground(animated);
}

void ChangeAnimatedMapOption(bool animated) {
    refcount_ptr<CImageLibrary> library;
    ImageLibraryAcquire(library);
    // Without a library the tiles are left alone, but the switch and the background still change.
    if (library) library->SetAnimatedWater(animated);
    ApplyAnimatedMap(animated);
}

void SetMapClouds(bool on) {
    std::unique_ptr<CMapClouds>& clouds = CloudsHandle();
    // The pictures are taken off the map while the object that placed them still exists.
    if (clouds) clouds->Hide();
    clouds.reset();
    if (!on) return;
    clouds = std::make_unique<CMapClouds>();
    clouds->Show();
}

void RefreshMapClouds() {
    if (CMapClouds* clouds = CloudsHandle().get()) clouds->Show();
}

CMapClouds* GetMapClouds() {
    return CloudsHandle().get();
}

refcount_ptr<FogVisibilityRegistry> GetFogVisibilityRegistry() {
    return RegistryHandle();
}
