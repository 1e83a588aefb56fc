/*
 * Builds the environment the map view tests run in and takes it down again. SetUp works upwards
 * from the window: the interface manager is created from the presentation manager, so that one
 * must exist first. TearDown empties the interface manager before releasing it, and destroys the
 * iso engine after both managers.
 */
#include "IsoViewFixture.h"

#include "Display2/C2DEngine.h"
#include "Display2/CKyPresentationManager.h"
#include "IsoEngine/IsoEngine.h"
#include "IsoEngine/IsoGroundPictures.h"
#include "PlatformWindow/KyWindow.h"
#include "TestSupport/KyDisplayTestSupport/KyRecordingRenderer.h"

#include <memory>

namespace kytest {

namespace {

// Answers variant 0 for every cell, so the ground does not vary between runs.
class IsoViewIndexer : public IIsoGroundIndexer {
public:
    void Reshuffle() override {}
    int32_t GetVariant(const CKyPoint&) override { return 0; }
};

} // namespace

void IsoViewTest::SetUp() {
    KernelTest::SetUp();
    const CKyPoint screen(800, 600);
    ASSERT_TRUE(manager->PlaceWindow(&screen));
    ASSERT_TRUE(CreatePresentationManager(std::make_unique<RecordingRenderer>(), nullptr));
    ASSERT_TRUE(CreateInterfManager(manager, GetPresentationManager(), CKyRect(0, 0, 800, 600), 7));
    interf = GetInterfManager();
    ASSERT_TRUE(IsoEngineCreate(20, new IsoViewIndexer));
    // The window takes the focus, so that the kernel hands on input and the manager is active.
    PushWindowEvent(WindowEvent::FocusGained);
    TakeInEvents();
    ky::Msg m;
    // Drains what start-up queued before the test body runs; WM_QUIT is dropped undispatched.
    while (ky::PeekMessage(&m, true))
        if (m.message != ky::WM_QUIT) ky::DispatchMessage(m);
}

void IsoViewTest::TearDown() {
    // GoogleTest runs TearDown even after a failed ASSERT in SetUp, when interf may still be
    // empty.
    if (interf) interf->ClearInterfaces();
    interf.reset();
    ReleaseInterfManager();
    ReleasePresentationManager();
    IsoEngineDestroy();
    KernelTest::TearDown();
}

CIsoInterface* IsoViewTest::MakeView() {
    const CKyRect all(0, 0, 800, 600);
    view = new CIsoInterface(nullptr, &all);
    EXPECT_TRUE(interf->PushInterface(view));
    view->CenterOn(CKyPoint(10, 10));
    return view;
}

CKyPoint IsoViewTest::Position() const {
    refcount_ptr<CIsoEngine> engine;
    IsoEngineAcquire(engine);
    return engine->Get2DEngine()->GetViewPosition();
}

} // namespace kytest
