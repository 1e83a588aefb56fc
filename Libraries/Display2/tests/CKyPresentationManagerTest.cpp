/*
 * Presentations, texture handles and 16-bit surface images are run against a renderer that records
 * events, textures and draws. RecordingPresentation installs the process-wide manager for one
 * test, and tests that need none release it first. PresentFrame goes from the renderer's begin
 * through the presentations by level to its end. A surface image creates its texture when
 * constructed, fills it when an upload asks for pixels, and releases it when destroyed.
 */
#include "Display2/CKyPresentationManager.h"

#include "Display2/CKyImage2Surface16.h"
#include "Display2/CLockedSurface.h"
#include "TestSupport/KyDisplayTestSupport/KyGoldenImage.h"
#include "TestSupport/KyDisplayTestSupport/KyRecordingRenderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using kytest::RecordingPresentation;
using kytest::RecordingRenderer;

// A presentation that notes its level in the renderer's events and may act during its turn.
class PmNotingPresentation : public CKyPresentationManager::IPresentation {
public:
    PmNotingPresentation(RecordingRenderer& r, std::string name) : m_renderer(r), m_name(std::move(name)) {}
    void Present(IKyRenderer2* renderer) override {
        // A renderer other than the expected one changes the text, so the comparison of the event
        // order catches it too.
        m_renderer.events.push_back(m_name + (renderer == &m_renderer ? "" : " (other renderer)"));
        // Called after the note, so whatever the action causes stands later in the events.
        if (action) action();
    }
    std::function<void()> action;

private:
    RecordingRenderer& m_renderer;
    std::string m_name;
};

// Makes one line such as "begin,ui,end", so a single comparison covers the order, the gaps and the
// repeats.
std::string PmJoin(const std::vector<std::string>& events) {
    std::string text;
    for (const std::string& e : events)
        text += (text.empty() ? "" : ",") + e;
    return text;
}

TEST(PresentationManager, ProcessWideAndOnlyOnce) {
    // The manager belongs to the process, so one left by an earlier test would make the next check
    // fail.
    ReleasePresentationManager();
    EXPECT_TRUE(GetPresentationManager().empty());
    // Creation without a renderer is refused and leaves the place free for the scope below.
    EXPECT_FALSE(CreatePresentationManager(nullptr, nullptr));
    RecordingPresentation scope;
    refcount_ptr<CKyPresentationManager> pm = GetPresentationManager();
    ASSERT_FALSE(pm.empty());
    // While a manager exists a second one is refused, and the first must stay in place.
    EXPECT_FALSE(CreatePresentationManager(std::make_unique<RecordingRenderer>(), nullptr));
    EXPECT_EQ(GetPresentationManager().get(), pm.get());
    RecordingRenderer& r = scope.Renderer();
    // One object fills all four roles. Each cast picks the matching base, whose address can differ
    // from the others when a class has several bases.
    EXPECT_EQ(pm->GetRenderer(), static_cast<IKyRenderer2*>(&r));
    EXPECT_EQ(pm->GetDisplay(), static_cast<IKyDisplay2*>(&r));
    EXPECT_EQ(pm->GetTexturer(), static_cast<IKyTexturer2*>(&r));
    EXPECT_EQ(pm->GetAnimator(), static_cast<IKyAnimator2*>(&r));
}

TEST(PresentationManager, PresentsInAscendingLevelsOnePerLevel) {
    RecordingPresentation scope;
    RecordingRenderer& r = scope.Renderer();
    refcount_ptr<CKyPresentationManager> pm = GetPresentationManager();
    PmNotingPresentation fps(r, "fps"), chat(r, "chat"), ui(r, "ui"), tip(r, "tip"), cursor(r, "cursor"),
        late(r, "late");
    // The largest 32-bit value must come last. Compared as a signed number it would be -1 and come
    // first.
    EXPECT_TRUE(pm->AddPresentation(&fps, 4294967295u));
    EXPECT_TRUE(pm->AddPresentation(&chat, 16));
    EXPECT_TRUE(pm->AddPresentation(&ui, 1));
    EXPECT_TRUE(pm->AddPresentation(&tip, 10));
    EXPECT_TRUE(pm->AddPresentation(&cursor, 5));
    // Level 5 is taken by cursor. The refused presentation is not kept anywhere, so it can be
    // added at level 7 further down.
    EXPECT_FALSE(pm->AddPresentation(&late, 5));
    pm->PresentFrame();
    EXPECT_EQ(PmJoin(r.events), "begin,ui,cursor,tip,chat,fps,end");

    // Removing hands back the presentation that held the level, and null once the level is free.
    EXPECT_EQ(pm->RemovePresentation(10), &tip);
    EXPECT_EQ(pm->RemovePresentation(10), nullptr);
    // A presentation that removes a later one and adds another during the frame: the removed one is
    // not called, the added one is, in its place in the order.
    ui.action = [&] {
        pm->RemovePresentation(16);
        // Level 7 is still ahead while level 1 runs, so late gets its turn in this same frame,
        // after cursor at 5.
        pm->AddPresentation(&late, 7);
    };
    // A nested frame from inside a presentation is refused.
    cursor.action = [&] { pm->PresentFrame(); };
    r.events.clear();
    pm->PresentFrame();
    // A nested frame would show as a second "begin" after "cursor".
    EXPECT_EQ(PmJoin(r.events), "begin,ui,cursor,late,fps,end");
}

TEST(TextureHandle, CopiesShareTheIdAndSeeItsRelease) {
    CKyTextureHandle empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetId(), 0u);
    CKyTextureHandle a(16, 8, 7);
    {
        CKyTextureHandle b = a;
        CKyTextureHandle c;
        c = b;
        // a, b and c share one count; the end of the block takes b and c away and leaves 1.
        EXPECT_EQ(a.GetCopyCount(), 3);
        EXPECT_EQ(c.GetId(), 7u);
        EXPECT_EQ(c.GetSize(), CKyPoint(16, 8));
        EXPECT_TRUE(empty < c);
    }
    EXPECT_EQ(a.GetCopyCount(), 1);
    CKyTextureHandle kept = a;
    // Clears the id that all copies share and detaches a from them. That is why kept reads id 0
    // and counts itself alone.
    a.Invalidate();
    EXPECT_TRUE(a.IsEmpty());
    // The copy outlives the release safely and names no texture.
    EXPECT_EQ(kept.GetId(), 0u);
    EXPECT_EQ(kept.GetCopyCount(), 1);
}

// A picture drawn by code: a filled colour with its corner pixel marked.
class PmFilledImage : public CKyImage2Surface16 {
public:
    PmFilledImage(int32_t w, int32_t h, uint16_t blend = 255) : CKyImage2Surface16(w, h, 1, blend) {}
    void WritePixels(CLockedSurface& surface) override {
        // The whole area comes first, as filling it afterwards would cover the marked corner.
        surface.FillRect(0x1234, surface.GetArea());
        surface.FillRect(0xFFFF, CKyRect(0, 0, 1, 1));
        // The image must clear its own mark once the pixels are written, or NeedsUpload would go
        // on answering true.
        SetDirty(false);
    }
};

TEST(Image2Surface16, SmallImageOwnsARoundedUpTexture) {
    RecordingPresentation scope;
    RecordingRenderer& r = scope.Renderer();
    uint32_t id = 0;
    {
        // The block ends the image's life early, so that the release can be checked below; the id
        // is kept outside for that.
        PmFilledImage image(4, 3);
        CKyPoint size;
        EXPECT_EQ(image.GetSize(&size), &size);
        EXPECT_EQ(size, CKyPoint(4, 3));
        EXPECT_EQ(image.GetFrameCount(), 1u);
        // The image has a single frame, so an index of 3 is ignored and the frame stays 0.
        image.SetFrame(3);
        EXPECT_EQ(image.GetFrame(), 0u);
        id = image.GetTexture().GetId();
        ASSERT_EQ(r.textures.count(id), 1u);
        EXPECT_EQ(r.textures[id].size, CKyPoint(8, 8));
        EXPECT_EQ(r.textures[id].hint, 1);
        EXPECT_EQ(r.textures[id].blend, 255);
        EXPECT_EQ(r.textures[id].owner, static_cast<IKyTexture*>(&image));

        // Drawing outside a frame records nothing; inside, without a size, the whole texture.
        const CKyPoint at(10, 20), offset(1, 2), part(3, 3);
        image.Draw(&r, &at, nullptr, nullptr, nullptr);
        EXPECT_TRUE(r.draws.empty());
        r.BeginFrame();
        image.Draw(&r, &at, nullptr, nullptr, nullptr);
        const CKyRect clip(0, 0, 50, 50);
        image.Draw(&r, &at, &offset, &part, &clip);
        r.EndFrame();
        ASSERT_EQ(r.draws.size(), 2u);
        // The size is that of the texture, 8 by 8, and not the image's 4 by 3. A caller that wants
        // only the picture must pass a size, as the second draw does.
        EXPECT_EQ(r.draws[0].size, CKyPoint(8, 8));
        EXPECT_EQ(r.draws[0].srcOffset, CKyPoint(0, 0));
        EXPECT_EQ(r.draws[1].srcOffset, offset);
        EXPECT_EQ(r.draws[1].size, part);
        EXPECT_TRUE(r.draws[1].clipped);

        // The redraw mark drives the upload and is cleared by it.
        EXPECT_TRUE(image.NeedsUpload());
        const std::vector<uint16_t> pixels = r.Upload(id);
        EXPECT_FALSE(image.NeedsUpload());
        // A texture row is 8 pixels of 2 bytes, hence 16. The first three pixels of two rows are
        // enough to show the marked corner and the fill around it.
        EXPECT_EQ(kytest::HexRows16(pixels.data(), 3, 2, 16), "FFFF 1234 1234\n1234 1234 1234\n");
        EXPECT_TRUE(image.SetDirty(true));
        image.Refresh();
        EXPECT_EQ(r.refreshed, std::vector<uint32_t>{id});
    }
    // The texture goes with the image.
    EXPECT_EQ(r.released, std::vector<uint32_t>{id});
    EXPECT_TRUE(r.textures.empty());
}

TEST(Image2Surface16, OversizedImageHasNoTextureButKeepsItsSize) {
    RecordingPresentation scope;
    RecordingRenderer& r = scope.Renderer();
    // One pixel over the limit in width alone is enough to go without a texture.
    PmFilledImage wide(1153, 10);
    EXPECT_TRUE(wide.GetTexture().IsEmpty());
    CKyPoint size;
    EXPECT_EQ(*wide.GetSize(&size), CKyPoint(1153, 10));
    r.BeginFrame();
    const CKyPoint at(0, 0);
    // Drawn inside a frame, so the empty list comes from the missing texture.
    wide.Draw(&r, &at, nullptr, nullptr, nullptr);
    r.EndFrame();
    EXPECT_TRUE(r.draws.empty());
    // The limit itself, 1152 on both sides, is still accepted.
    PmFilledImage largest(1152, 1152, 128);
    EXPECT_FALSE(largest.GetTexture().IsEmpty());
}

// Without a presentation manager an image still exists and draws nothing.
TEST(Image2Surface16, WithoutManager) {
    ReleasePresentationManager();
    PmFilledImage image(20, 20);
    EXPECT_TRUE(image.GetTexture().IsEmpty());
    // There is neither a texture nor a renderer to pass this on to, so the call must simply
    // return.
    image.Refresh();
}

} // namespace
