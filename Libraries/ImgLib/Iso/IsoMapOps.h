#pragma once
// The iso map operations of the map display (add, remove, clear a layer, clear all), with an optional
// recorder that hears each one as (kind, layer, anchor cell, pixel offset, picture name): tests and
// tools read what a redraw placed without looking into the engine. UI thread only.
#include "KyBase/KyGeometry.h"

#include <string>

class CIsoLayer;
class IKyImage2;

struct IsoMapOp {
    enum class Kind { Add, Remove, RemoveLayer, RemoveAll };
    Kind kind = Kind::Add;
    // The layer's name; empty for RemoveAll.
    std::string layer;
    CKyPoint cell;
    CKyPoint offset;
    // The name of the picture added; empty for the removals.
    std::string picture;
};

class IIsoMapRecorder {
public:
    virtual ~IIsoMapRecorder();
    virtual void OnIsoMapOp(const IsoMapOp& op) = 0;
};

// The recorder hearing every operation below from now on (null: none). Not owned.
void SetIsoMapRecorder(IIsoMapRecorder* recorder);
IIsoMapRecorder* GetIsoMapRecorder();

// IsoAddImage, recorded with the picture's name; the engine takes the image whatever the answer.
bool MapIsoAdd(const CKyPoint& cell, const CIsoLayer* layer, IKyImage2* image, const CKyPoint& offset,
               const std::string& picture);
bool MapIsoRemove(const CKyPoint& cell, const CIsoLayer* layer);
bool MapIsoRemoveLayer(const CIsoLayer* layer);
bool MapIsoRemoveAll();
