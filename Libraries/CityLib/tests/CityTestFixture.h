#pragma once
// Test helpers for the capital picture: pictures and loaders that note what happens to them, a
// small store for the human race, and the presentation stand-in whose animator the tests step.
#include "CityLib/CCityData.h"
#include "CityLib/CCityLoaders.h"
#include "TestSupport/KyDisplayTestSupport/KyDisplayTestLog.h"
#include "TestSupport/KyDisplayTestSupport/KyRecordingRenderer.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class CCityDisplay;

namespace citytest {

// A picture that plays its frames only when told to; it notes "<name> made", "<name> at x,y" for
// each draw and "<name> deleted".
class NotedPicture : public ICity2DImage {
public:
    NotedPicture(std::vector<std::string>* journal, std::string name, uint32_t frames);
    ~NotedPicture() override;
    CKyPoint* GetSize(CKyPoint* size) override;
    void SetFrame(uint32_t frame) override { m_frame = frame < m_frames ? frame : m_frame; }
    uint32_t GetFrame() override { return m_frame; }
    uint32_t GetFrameCount() override { return m_frames; }
    void Draw(IKyRenderer2*, const CKyPoint* position, const CKyPoint*, const CKyPoint*,
              const CKyRect*) override;
    void StopAnimation() override { m_animating = false; }
    void StartAnimation() override { m_animating = true; }
    void Refresh() override {}
    bool IsAnimating() override { return m_animating; }

private:
    std::vector<std::string>* m_journal;
    std::string m_name;
    uint32_t m_frames;
    uint32_t m_frame = 0;
    bool m_animating = false;
};

// Pictures by name (frame counts given; other names fail) into the journal.
class NotedImages : public ICityLoadersImages {
public:
    NotedImages(std::vector<std::string>* journal, std::map<std::string, uint32_t> frames)
        : m_journal(journal), m_frames(std::move(frames)) {}
    void Activate() override {}
    void Deactivate() override {}
    ICity2DImage* GetImage(const char* name, bool) override;

    // The last picture made of a name.
    NotedPicture* last = nullptr;
    std::map<std::string, NotedPicture*> made;

private:
    std::vector<std::string>* m_journal;
    std::map<std::string, uint32_t> m_frames;
};

// Sounds that play only while active, as the wave store's player does.
class NotedSounds : public ICityLoadersSounds {
public:
    void Activate() override { active = true; }
    void Deactivate() override { active = false; }
    bool PlaySound(const char* name) override {
        if (!active) return false;
        played.emplace_back(name);
        return true;
    }
    void StopAll() override {}

    bool active = false;
    std::vector<std::string> played;
};

// The sample's global data (enumerations and building types) for every test of the suite.
class CityWorldTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    static kytest::TestWorld* world;
};

// A world, the recording presentation and the noted loaders installed as the process's loaders.
class CityDisplayTest : public CityWorldTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A layer of the fixture's store.
    static CCityLayer* Layer(const char* name, int32_t layer, CKyPoint position,
                             CKyRect area = {-1, -1, -1, -1});
    // What the display's engine draws over the whole screen, in draw order ("<name> at x,y").
    std::vector<std::string> Drawn(CCityDisplay& display);
    // The journal since the last call.
    std::vector<std::string> Take();

    kytest::RecordingPresentation presentation;
    kytest::RecordingLog log;
    std::vector<std::string> journal;
    NotedImages* images = nullptr;
    NotedSounds* sounds = nullptr;
    refcount_ptr<CCityData> store;
    size_t taken = 0;
};

} // namespace citytest
