#pragma once
// The base of interfaces pushed on the manager's stack over another screen without hiding it
// (popups, message boxes): it draws the interfaces beneath it first, then its own children, and
// answers the manager's background and coordinate questions as the interface beneath does. Its
// children may be drawn with one blend kind imposed on all their pictures.
#include "Interface/CInterface.h"

#include <cstdint>

class CInterfDialog : public CInterface {
public:
    // Covers the manager's whole screen area, so that it can be pushed on the stack.
    CInterfDialog();

    void Draw(IKyRenderer2* target) override;
    // The answer of the interface beneath; true when there is none.
    bool WantsBackground() override;
    // The answer of the interface beneath; false when there is none.
    bool UsesDisplayCoordinates() override;

    int32_t GetBlendOverride() const { return m_blendOverride; }

protected:
    // 0 or more: the children are drawn with that blend kind (the renderer keeps the low 16 bits);
    // negative: each picture keeps its own.
    void SetBlendOverride(int32_t blend) { m_blendOverride = blend; }

private:
    CInterface* Below();

    int32_t m_blendOverride = -1;
};
