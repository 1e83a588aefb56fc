#include "Interface/CInterfDialog.h"

#include "Display2/IKyRenderer2.h"
#include "Interface/CInterfManager.h"

namespace {

const CKyRect* DialogScreenArea() {
    refcount_ptr<CInterfManager> manager = GetInterfManager();
    return manager ? manager->GetScreenArea() : nullptr;
}

} // namespace

CInterfDialog::CInterfDialog() : CInterface(nullptr, DialogScreenArea()) {}

CInterface* CInterfDialog::Below() {
    CInterfManager* manager = GetManager();
    return manager ? manager->GetInterfaceBelow(this) : nullptr;
}

void CInterfDialog::Draw(IKyRenderer2* target) {
    // Pictures beneath wholly hidden by an opaque dialog need not be drawn; under an override the
    // dialog's own pictures blend, so what lies beneath must be drawn whole.
    const bool occludes = IsOpaque() && m_blendOverride < 0;
    CKyRect opaque;
    if (occludes) {
        opaque = *GetOpaqueArea();
        target->PushOccluder(&opaque);
    }
    // A dialog beneath draws what is beneath it in turn, down to the first screen.
    if (CInterface* below = Below()) below->Draw(target);
    if (occludes) target->PopOccluder();
    if (m_blendOverride >= 0) target->SetBlendOverride(static_cast<uint32_t>(m_blendOverride));
    CInterface::Draw(target);
    if (m_blendOverride >= 0) target->ClearBlendOverride();
}

bool CInterfDialog::WantsBackground() {
    CInterface* below = Below();
    return below ? below->WantsBackground() : true;
}

bool CInterfDialog::UsesDisplayCoordinates() {
    CInterface* below = Below();
    return below ? below->UsesDisplayCoordinates() : false;
}
