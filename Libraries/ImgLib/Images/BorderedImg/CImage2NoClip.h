#pragma once
// An image drawn whole wherever it is put, whatever window or clip the caller gives: for pictures that
// must overhang their place.
#include "ImgLib/Iso/CImage2Decorator.h"

class CImage2NoClip : public CImage2Decorator {
public:
    explicit CImage2NoClip(IKyImage2* image) : CImage2Decorator(image) {}
    void Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint*, const CKyPoint*,
              const CKyRect*) override {
        CImage2Decorator::Draw(target, position, nullptr, nullptr, nullptr);
    }
};
