#pragma once
// Test helpers for the interface toolkit: over the kernel's fixture, a presentation manager over a
// recording renderer whose display size and virtual screen a test chooses and the interface manager
// over both; input pushed as display-system events and handed to the window at once; and a probe
// interface that notes every call it receives in one journal.
#include "Interface/CInterfManager.h"
#include "Interface/CInterface.h"
#include "TestSupport/KyDisplayTestSupport/KyRecordingRenderer.h"
#include "TestSupport/KyKernelTestSupport/KyKernelFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kytest {

using InterfJournal = std::vector<std::string>;

// The recording renderer with a chosen screen size and virtual-screen answer; virtual screens,
// occluders and blend overrides are noted in `journal`.
class InterfTestRenderer : public RecordingRenderer {
public:
    explicit InterfTestRenderer(InterfJournal* j) : journal(j) {}
    CKyPoint* GetScreenSize(CKyPoint* size) override;
    bool IsVirtualScreen() override { return virtualScreen; }
    void BeginVirtualScreen(const CKyRect* rect, const CKyPoint* offset) override;
    void EndVirtualScreen() override;
    void PushOccluder(const CKyRect* rect) override;
    void PopOccluder() override;
    void SetBlendOverride(uint32_t blend) override;
    void ClearBlendOverride() override;

    InterfJournal* journal;
    CKyPoint screen{800, 600};
    bool virtualScreen = false;
};

// Notes "<name> <call> <arguments>" for every event, draw and activation; `onMouseButton` and
// `onKey` may act during the call, `keyAnswer` is what OnKeyboard answers.
class InterfProbe : public CInterface {
public:
    InterfProbe(InterfJournal* journal, std::string name, CInterface* parent, const CKyRect* area);
    ~InterfProbe() override;

    void Draw(IKyRenderer2* target) override;
    bool OnMouseMove(const CKyPoint& pos) override;
    bool OnMouseButton(unsigned int message, const CKyPoint& pos) override;
    bool OnKeyboard(unsigned int key, unsigned int repeat) override;
    void OnActivate(bool active, bool fromWindow) override;
    CKyPoint* MapPoint(CKyPoint* out, const CKyPoint& in) override;
    bool WantsBackground() override { return wantsBackground; }
    bool UsesDisplayCoordinates() override { return displayCoordinates; }

    InterfJournal* journal;
    std::string name;
    bool keyAnswer = false;
    bool wantsBackground = true;
    bool displayCoordinates = false;
    CKyPoint mapShift;
    std::function<void()> onMouseButton;
};

// The interface manager of each test: made in SetUp over an 800 x 600 display with the interface
// area the whole display (palette 7), unless the test calls Make itself first.
class InterfTest : public KernelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the presentation and interface managers for a display of `screen` (the window placed at
    // that size) with that virtual-screen answer and interface area.
    void Make(const CKyPoint& screen, bool virtualScreen, const CKyRect& interfaceArea);
    // Input reaching the interface manager at once (the window active).
    void Move(int x, int y);
    void Button(bool left, bool down, int x, int y);
    void Key(int vk, bool repeat = false);
    void Activate(bool active);
    // Delivers what was pushed.
    void Pump();
    // The journal as one line, entries joined by ", ", and emptied.
    std::string Take();
    // Deletes what is on the stack and both managers.
    void ReleaseManagers();
    // A full-screen probe, pushed when asked.
    InterfProbe* Root(const std::string& name, bool push);

    InterfJournal journal;
    InterfTestRenderer* renderer = nullptr;
    refcount_ptr<CInterfManager> interf;
};

// An interface test with a pushed full-screen root that notes its own calls in `rootJournal`, apart
// from `journal`, which SetUp leaves empty for the controls under test.
class InterfRootTest : public InterfTest {
protected:
    void SetUp() override;

    InterfJournal rootJournal;
    InterfProbe* root = nullptr;
};

} // namespace kytest
