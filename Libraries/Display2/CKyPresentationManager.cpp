/*
 * Draws the program's frames. OnIdle runs on idle turns of the UI loop and calls PresentFrame,
 * which walks the presentations in ascending level between BeginFrame and EndFrame.
 * AddPresentation keeps the list sorted; it holds plain pointers, so a presentation must be
 * removed before it is destroyed. The process-wide slot holds one reference to the manager, and
 * copies taken through GetPresentationManager can keep it alive after the slot is emptied.
 */
#include "Display2/CKyPresentationManager.h"

#include <algorithm>

namespace {

refcount_ptr<CKyPresentationManager>& PresentationManagerSlot() {
    static refcount_ptr<CKyPresentationManager> slot;
    return slot;
}

} // namespace

CKyPresentationManager::CKyPresentationManager(std::unique_ptr<IRendererObject> renderer, CLogFile* log,
                                               const refcount_ptr<CUIManager>& ui)
    : m_renderer(std::move(renderer)), m_log(log), m_ui(ui) {
    if (!m_ui.empty())
        m_onIdle = m_ui->AddIdleHandler(MakeFunctorFn<KyIdleFunctor>([this] { return OnIdle(); }));
}

CKyPresentationManager::~CKyPresentationManager() {
    // The handler captured this object, so it goes first, before the members that OnIdle reads are
    // taken down.
    m_onIdle.Release();
    m_renderer.reset();
    m_ui = {};
}

bool CKyPresentationManager::OnIdle() {
    if (m_ui.empty() || !m_ui->IsActive() || !m_renderer || !m_renderer->CanDraw()) return false;
    PresentFrame();
    return true;
}

bool CKyPresentationManager::AddPresentation(IPresentation* presentation, uint32_t level) {
    // The first entry at or above the level is either the clash or the insertion point: with
    // levels 10 and 30, a new 20 goes in before 30, and another 30 is refused.
    const auto at = std::find_if(m_presentations.begin(), m_presentations.end(),
                                 [level](const Entry& e) { return e.level >= level; });
    if (at != m_presentations.end() && at->level == level) return false;
    m_presentations.insert(at, Entry{presentation, level});
    return true;
}

CKyPresentationManager::IPresentation* CKyPresentationManager::RemovePresentation(uint32_t level) {
    const auto at = std::find_if(m_presentations.begin(), m_presentations.end(),
                                 [level](const Entry& e) { return e.level == level; });
    if (at == m_presentations.end()) return nullptr;
    IPresentation* p = at->presentation;
    m_presentations.erase(at);
    return p;
}

IKyRenderer2* CKyPresentationManager::GetRenderer() const {
    return m_renderer ? m_renderer->GetRenderer() : nullptr;
}
IKyDisplay2* CKyPresentationManager::GetDisplay() const {
    return m_renderer ? m_renderer->GetDisplay() : nullptr;
}
IKyTexturer2* CKyPresentationManager::GetTexturer() const {
    return m_renderer ? m_renderer->GetTexturer() : nullptr;
}
IKyAnimator2* CKyPresentationManager::GetAnimator() const {
    return m_renderer ? m_renderer->GetAnimator() : nullptr;
}

void CKyPresentationManager::PresentFrame() {
    IKyRenderer2* renderer = GetRenderer();
    if (m_presenting || !renderer || !m_renderer->CanDraw()) return;
    m_presenting = true;
    renderer->BeginFrame();
    // A presentation may add or remove presentations while it draws: the next one is looked up by
    // level after each, so a removed one is never called.
    uint64_t next = 0;
    for (;;) {
        // A presentation added during the frame is drawn in it only if its level is at or above
        // `next`; a lower one waits for the following frame.
        const auto at = std::find_if(m_presentations.begin(), m_presentations.end(),
                                     [next](const Entry& e) { return e.level >= next; });
        if (at == m_presentations.end()) break;
        // Widened to 64 bits because the highest level, 4294967295, would wrap to 0 in 32 bits and
        // start the walk over.
        next = uint64_t{at->level} + 1;
        if (at->presentation) at->presentation->Present(renderer);
    }
    renderer->EndFrame();
    m_presenting = false;
}

bool CreatePresentationManager(std::unique_ptr<CKyPresentationManager::IRendererObject> renderer,
                               CLogFile* log, const refcount_ptr<CUIManager>& ui) {
    refcount_ptr<CKyPresentationManager>& slot = PresentationManagerSlot();
    if (!slot.empty() || !renderer) return false;
    slot = refcount_ptr<CKyPresentationManager>(new CKyPresentationManager(std::move(renderer), log, ui));
    return true;
}

refcount_ptr<CKyPresentationManager> GetPresentationManager() {
    return PresentationManagerSlot();
}

void ReleasePresentationManager() {
    PresentationManagerSlot() = refcount_ptr<CKyPresentationManager>();
}
