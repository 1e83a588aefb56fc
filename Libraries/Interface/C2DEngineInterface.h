#pragma once
// An interface element that shows a 2D engine inside its area, over its children.
#include "Interface/CInterface.h"

class C2DEngine;

class C2DEngineInterface : public CInterface {
public:
    // The engine is not owned and must outlive the element.
    C2DEngineInterface(C2DEngine* engine, CInterface* parent, const CKyRect* area);
    ~C2DEngineInterface() override;

    // The children first, then the engine's images in the area.
    void Draw(IKyRenderer2* target) override;

private:
    C2DEngine* m_engine;
};
