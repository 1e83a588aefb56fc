/*
 * Draws the base element and then a borrowed engine over it in the same area; a null engine adds
 * nothing.
 */
#include "Interface/C2DEngineInterface.h"

#include "Display2/C2DEngine.h"

C2DEngineInterface::C2DEngineInterface(C2DEngine* engine, CInterface* parent, const CKyRect* area)
    : CInterface(parent, area), m_engine(engine) {}

C2DEngineInterface::~C2DEngineInterface() = default;

void C2DEngineInterface::Draw(IKyRenderer2* target) {
    CInterface::Draw(target);
    if (m_engine) m_engine->Draw(target, *GetArea());
}
