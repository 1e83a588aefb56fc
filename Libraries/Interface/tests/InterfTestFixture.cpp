/*
 * Builds the managers an interface test runs on, feeds them input and records what happens as
 * lines of text. Input is pushed as an event and pumped at once, so its effects are in the journal
 * when the helper returns. Renderer and probes append to journals owned by the test object, which
 * therefore have to outlive them; TearDown deletes the pushed interfaces and the managers while
 * the journals still exist.
 */
#include "InterfTestFixture.h"

#include "PlatformWindow/KyWindow.h"

#include <memory>

namespace kytest {

namespace {

std::string InterfPointText(const CKyPoint& p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

} // namespace

CKyPoint* InterfTestRenderer::GetScreenSize(CKyPoint* size) {
    if (size) *size = screen;
    return size;
}

// A call for the whole default display without an offset is noted as "virtual 0,0,800,600 at 0,0".
void InterfTestRenderer::BeginVirtualScreen(const CKyRect* rect, const CKyPoint* offset) {
    journal->push_back("virtual " + std::to_string(rect->x1) + "," + std::to_string(rect->y1) + "," +
                       std::to_string(rect->x2) + "," + std::to_string(rect->y2) + " at " +
                       InterfPointText(*offset));
}

void InterfTestRenderer::EndVirtualScreen() {
    journal->push_back("end virtual");
}

void InterfTestRenderer::PushOccluder(const CKyRect* rect) {
    journal->push_back("occluder " + std::to_string(rect->x1) + "," + std::to_string(rect->y1) + "," +
                       std::to_string(rect->x2) + "," + std::to_string(rect->y2));
}

void InterfTestRenderer::PopOccluder() {
    journal->push_back("pop occluder");
}

void InterfTestRenderer::SetBlendOverride(uint32_t blend) {
    journal->push_back("blend " + std::to_string(blend));
}

void InterfTestRenderer::ClearBlendOverride() {
    journal->push_back("clear blend");
}

InterfProbe::InterfProbe(InterfJournal* j, std::string n, CInterface* parent, const CKyRect* area)
    : CInterface(parent, area), journal(j), name(std::move(n)) {}

// Deletion is noted too, so a test can check when an interface goes and in which order.
InterfProbe::~InterfProbe() {
    journal->push_back(name + " deleted");
}

// The note is written before the base call, so whatever that call causes to be noted comes after
// it. The other handlers keep the same order.
void InterfProbe::Draw(IKyRenderer2* target) {
    journal->push_back(name + " draw");
    CInterface::Draw(target);
}

bool InterfProbe::OnMouseMove(const CKyPoint& pos) {
    journal->push_back(name + " move " + InterfPointText(pos));
    return CInterface::OnMouseMove(pos);
}

// The hook runs between the note and the base handling, so a test can change things while the
// event is still on its way.
bool InterfProbe::OnMouseButton(unsigned int message, const CKyPoint& pos) {
    journal->push_back(name + " button " + std::to_string(message) + " " + InterfPointText(pos));
    if (onMouseButton) onMouseButton();
    return CInterface::OnMouseButton(message, pos);
}

// With keyAnswer set, the base class is not asked at all.
bool InterfProbe::OnKeyboard(unsigned int key, unsigned int repeat) {
    journal->push_back(name + " key " + std::to_string(key) + " " + std::to_string(repeat));
    return keyAnswer || CInterface::OnKeyboard(key, repeat);
}

// Gives for example "root on window" or "root off".
void InterfProbe::OnActivate(bool active, bool fromWindow) {
    journal->push_back(name + (active ? " on" : " off") + (fromWindow ? " window" : ""));
    CInterface::OnActivate(active, fromWindow);
}

CKyPoint* InterfProbe::MapPoint(CKyPoint* out, const CKyPoint& in) {
    *out = in + mapShift;
    return out;
}

// The kernel fixture comes first, because Make places the window through its manager.
void InterfTest::SetUp() {
    KernelTest::SetUp();
    Make(CKyPoint(800, 600), false, CKyRect(0, 0, 800, 600));
}

void InterfTest::TearDown() {
    ReleaseManagers();
    KernelTest::TearDown();
}

// The interfaces are cleared while both managers still exist, then the test's own reference is
// dropped, then the interface manager goes before the presentation manager it was created over.
// The first call from SetUp finds no interface manager, hence the null check.
void InterfTest::ReleaseManagers() {
    if (interf) interf->ClearInterfaces();
    interf.reset();
    ReleaseInterfManager();
    ReleasePresentationManager();
}

// A test may call this again for another display; the previous managers are released first, so
// pointers to earlier interfaces or to the earlier renderer are no longer valid.
void InterfTest::Make(const CKyPoint& screen, bool virtualScreen, const CKyRect& interfaceArea) {
    ReleaseManagers();
    ASSERT_TRUE(manager->PlaceWindow(&screen));
    auto made = std::make_unique<InterfTestRenderer>(&journal);
    made->screen = screen;
    made->virtualScreen = virtualScreen;
    // Taken before the move, since the presentation manager receives the renderer and the test
    // keeps just this pointer to it.
    renderer = made.get();
    ASSERT_TRUE(CreatePresentationManager(std::move(made), nullptr));
    ASSERT_TRUE(CreateInterfManager(manager, GetPresentationManager(), interfaceArea, 7));
    interf = GetInterfManager();
    // The window takes the focus, so that the kernel hands on input.
    Activate(true);
    ASSERT_TRUE(manager->IsActive());
    // Drops what the set-up and the deletion of earlier probes noted, so a test starts with an
    // empty journal.
    journal.clear();
}

// Pushed events are taken in first, then messages are removed until none is left, including those
// that handlers add meanwhile. WM_QUIT is removed but not dispatched.
void InterfTest::Pump() {
    TakeInEvents();
    ky::Msg m;
    while (ky::PeekMessage(&m, true))
        if (m.message != ky::WM_QUIT) ky::DispatchMessage(m);
}

void InterfTest::Move(int x, int y) {
    PushMotion(x, y);
    Pump();
}

void InterfTest::Button(bool left, bool down, int x, int y) {
    PushButton(left ? kytest::Button::Left : kytest::Button::Right, down, x, y);
    Pump();
}

// Press and release are both queued before pumping; the repeat flag marks the press alone.
void InterfTest::Key(int vk, bool repeat) {
    PushKey(vk, true, repeat);
    PushKey(vk, false);
    Pump();
}

void InterfTest::Activate(bool active) {
    PushWindowEvent(active ? WindowEvent::FocusGained : WindowEvent::FocusLost);
    Pump();
}

// Two entries come out as "root move 5,6, root draw".
std::string InterfTest::Take() {
    std::string text;
    for (const std::string& e : journal)
        text += (text.empty() ? "" : ", ") + e;
    journal.clear();
    return text;
}

// An unpushed probe is not on the manager's stack and is not deleted with it, so the caller has to
// give it a parent or delete it. The push is checked with EXPECT, as ASSERT cannot be used in a
// function that returns a value.
InterfProbe* InterfTest::Root(const std::string& name, bool push) {
    auto* root = new InterfProbe(&journal, name, nullptr, interf->GetScreenArea());
    if (push) {
        EXPECT_TRUE(interf->PushInterface(root));
    }
    return root;
}

// The root writes to its own journal. That one is not cleared here, so it still holds whatever the
// push made the root note.
void InterfRootTest::SetUp() {
    InterfTest::SetUp();
    root = new InterfProbe(&rootJournal, "root", nullptr, interf->GetScreenArea());
    ASSERT_TRUE(interf->PushInterface(root));
    journal.clear();
}

} // namespace kytest
