/*
 * Passes the map display's image operations on to the iso engine and reports them to an optional
 * recorder. The wrappers build the report through IsoMapRecord before they call the engine, so the
 * recorder hears of an operation even if the engine then returns false. The recorder is one
 * process-wide raw pointer, which must stay valid until it is replaced.
 */
#include "ImgLib/Iso/IsoMapOps.h"

#include "IsoEngine/CIsoLayer.h"
#include "IsoEngine/IsoEngine.h"

namespace {

IIsoMapRecorder*& IsoMapRecorderSlot() {
    static IIsoMapRecorder* recorder = nullptr;
    return recorder;
}

void IsoMapRecord(IsoMapOp::Kind kind, const CIsoLayer* layer, const CKyPoint& cell, const CKyPoint& offset,
                  const std::string& picture) {
    IIsoMapRecorder* recorder = IsoMapRecorderSlot();
    // Without a recorder nothing is built, which spares the string copies.
    if (!recorder) return;
    IsoMapOp op;
    op.kind = kind;
    op.layer = layer ? layer->GetName() : "";
    op.cell = cell;
    op.offset = offset;
    op.picture = picture;
    recorder->OnIsoMapOp(op);
}

} // namespace

IIsoMapRecorder::~IIsoMapRecorder() = default;

void SetIsoMapRecorder(IIsoMapRecorder* recorder) {
    IsoMapRecorderSlot() = recorder;
}

IIsoMapRecorder* GetIsoMapRecorder() {
    return IsoMapRecorderSlot();
}

bool MapIsoAdd(const CKyPoint& cell, const CIsoLayer* layer, IKyImage2* image, const CKyPoint& offset,
               const std::string& picture) {
    // A null image is not reported, though the call still reaches the engine.
    if (image) IsoMapRecord(IsoMapOp::Kind::Add, layer, cell, offset, picture);
    return IsoAddImage(cell, layer, image, offset.x, offset.y);
}

bool MapIsoRemove(const CKyPoint& cell, const CIsoLayer* layer) {
    IsoMapRecord(IsoMapOp::Kind::Remove, layer, cell, CKyPoint(), std::string());
    return IsoRemoveImage(cell, layer);
}

bool MapIsoRemoveLayer(const CIsoLayer* layer) {
    IsoMapRecord(IsoMapOp::Kind::RemoveLayer, layer, CKyPoint(), CKyPoint(), std::string());
    return IsoRemoveLayerImages(layer);
}

bool MapIsoRemoveAll() {
    IsoMapRecord(IsoMapOp::Kind::RemoveAll, nullptr, CKyPoint(), CKyPoint(), std::string());
    return IsoEngineRemoveAllImages();
}
