/*
 * Builds the surroundings of the capital tests and turns what happens to pictures into text.
 * NotedPicture writes its making, drawing and deletion into one journal owned by the test, and
 * Drawn and Take cut parts out of it for comparison. SetUp installs the loaders for the process
 * and TearDown removes them again, while the loaded world is shared by a whole suite.
 */
#include "CityLib/tests/CityTestFixture.h"

#include "CityLib/CCityDisplay.h"
#include "Display2/C2DEngine.h"

namespace citytest {

NotedPicture::NotedPicture(std::vector<std::string>* journal, std::string name, uint32_t frames)
    : m_journal(journal), m_name(std::move(name)), m_frames(frames) {
    m_journal->push_back(m_name + " made");
}

NotedPicture::~NotedPicture() {
    m_journal->push_back(m_name + " deleted");
}

CKyPoint* NotedPicture::GetSize(CKyPoint* size) {
    if (size) *size = CKyPoint(20, 10);
    return size;
}

void NotedPicture::Draw(IKyRenderer2*, const CKyPoint* position, const CKyPoint*, const CKyPoint*,
                        const CKyRect*) {
    const CKyPoint p = position ? *position : CKyPoint();
    m_journal->push_back(m_name + " at " + std::to_string(p.x) + "," + std::to_string(p.y));
}

ICity2DImage* NotedImages::GetImage(const char* name, bool) {
    const auto it = m_frames.find(name ? name : "");
    if (it == m_frames.end()) return nullptr;
    // The picture belongs to the caller. The pointers kept here only watch it and are valid no
    // longer than the caller keeps it.
    last = new NotedPicture(m_journal, it->first, it->second);
    made[it->first] = last;
    return last;
}

kytest::TestWorld* CityWorldTest::world = nullptr;

void CityWorldTest::SetUpTestSuite() {
    world = new kytest::TestWorld();
    const GlobalLoadResult result = world->LoadAll();
    ASSERT_EQ(result.code, 0) << result.message.c_str();
}

void CityWorldTest::TearDownTestSuite() {
    delete world;
    world = nullptr;
}

void CityDisplayTest::SetUp() {
    images = new NotedImages(
        &journal, {{"BASE", 1}, {"FLAG", 3}, {"A", 1}, {"B", 1}, {"C", 1}, {"E", 1}, {"OTHER", 1}});
    sounds = new NotedSounds;
    CCityLoaders::Install(refcount_ptr<CCityLoaders>(new CCityLoaders(
        refcount_ptr<ICityLoadersImages>(images), refcount_ptr<ICityLoadersSounds>(sounds), &log)));
    store = refcount_ptr<CCityData>(new CCityData);
}

void CityDisplayTest::TearDown() {
    // The loaders point to the fixture's log and, through the images, to its journal, so they have
    // to go before those members do.
    CCityLoaders::Install({});
}

CCityLayer* CityDisplayTest::Layer(const char* name, int32_t layer, CKyPoint position, CKyRect area) {
    auto* l = new CCityLayer;
    l->SetName(name);
    l->SetLayer(layer);
    l->SetPosition(position);
    l->SetArea(CKyPoint(area.x1, area.y1), CKyPoint(area.x2, area.y2));
    l->SetDelay(0, 0);
    return l;
}

std::vector<std::string> CityDisplayTest::Drawn(CCityDisplay& display) {
    const size_t before = journal.size();
    presentation.Renderer().BeginFrame();
    display.GetEngine()->Draw(&presentation.Renderer(), CKyRect(0, 0, 800, 600));
    presentation.Renderer().EndFrame();
    std::vector<std::string> out(journal.begin() + static_cast<std::ptrdiff_t>(before), journal.end());
    // Cuts the draws out again so that Take does not return them. With 2 entries before and 2
    // draws, the result gets the last 2 and the journal is back to 2.
    journal.resize(before);
    return out;
}

std::vector<std::string> CityDisplayTest::Take() {
    std::vector<std::string> out(journal.begin() + static_cast<std::ptrdiff_t>(taken), journal.end());
    taken = journal.size();
    return out;
}

} // namespace citytest
