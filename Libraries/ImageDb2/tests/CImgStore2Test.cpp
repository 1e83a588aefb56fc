/*
 * Checks how the store shares page textures, comparing its counts with the loader's recorded
 * calls, the renderer's textures and palettes, and the page pictures still alive. Entries are told
 * apart by page and mirror side, not by image name. The first request builds an entry, later ones
 * add to its count, and the last release takes down texture, palette, picture and pool block
 * together.
 */
#include "ImageDb2/CImgStore2.h"
#include "ImageDb2/tests/ImageDb2RendererTest.h"
#include "ImageDb2/tests/ImageDb2TestPack.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Page 7 (64 x 32) holds "A" and "B"; page 8 is 4 pixels wide, narrower than any texture.
class StoreTest : public imgdbtest::RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        pack.AddPage(7, 64, 32);
        pack.AddPage(8, 4, 16);
        pack.AddImage("A", 7, 10, 10);
        pack.AddImage("B", 7, 20, 10, 10, 0);
        pack.AddImage("Tiny", 8, 4, 16);
        store = imgdbtest::MakeStore(pack);
    }
    // The base TearDown calls this before releasing the presentation manager, so the store gives
    // its textures and palettes back to a live renderer.
    void DropObjects() override { store.reset(); }

    imgdbtest::TestPack pack;
    std::unique_ptr<CImgStore2> store;
};

TEST_F(StoreTest, ImagesOfOnePageShareItsTextureUntilTheLastGoes) {
    CImgStore2Ref a = store->GetTexture(7, "A", false);
    CImgStore2Ref b = store->GetTexture(7, "B", false);
    // Asking for B adds no call: page 7 already has its entry, so the loader is asked neither for
    // a size nor for a second picture.
    EXPECT_EQ(pack.calls, (Calls{"object A", "create 7"}));
    ASSERT_FALSE(a.GetTexture().IsEmpty());
    EXPECT_EQ(a.GetTexture().GetId(), b.GetTexture().GetId());
    EXPECT_EQ(a.GetTexture().GetSize(), CKyPoint(64, 32));
    EXPECT_EQ(store->GetEntryCount(), 1u);
    EXPECT_EQ(store->GetRefCount(7, false), 2);
    EXPECT_EQ(TextureCount(), 1);
    EXPECT_TRUE(HasPalette(7));
    EXPECT_EQ(pack.livePages, 1);

    // Copies count, moves hand the count on, assignment releases what it replaces.
    CImgStore2Ref c = b;
    EXPECT_EQ(store->GetRefCount(7, false), 3);
    CImgStore2Ref d = std::move(c);
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_TRUE(c.GetTexture().IsEmpty());
    EXPECT_EQ(store->GetRefCount(7, false), 3);
    // Both references stand on the same entry, so d gives up one count and takes one: 3 - 1 + 1 =
    // 3, held by a, b and d.
    d = a;
    EXPECT_EQ(store->GetRefCount(7, false), 3);
    d = CImgStore2Ref();
    EXPECT_EQ(store->GetRefCount(7, false), 2);

    a.Reset();
    EXPECT_EQ(store->GetRefCount(7, false), 1);
    EXPECT_EQ(TextureCount(), 1);
    EXPECT_FALSE(b.GetTexture().IsEmpty());
    b.Reset();
    EXPECT_EQ(store->GetEntryCount(), 0u);
    EXPECT_EQ(TextureCount(), 0);
    EXPECT_FALSE(HasPalette(7));
    EXPECT_EQ(pack.livePages, 0);
    EXPECT_EQ(store->GetPoolStats().used, 0u);
}

TEST_F(StoreTest, APageAndItsMirrorAreTwoTexturesWithTwoPaletteKeys) {
    CImgStore2Ref plain = store->GetTexture(7, "A", false);
    CImgStore2Ref mirrored = store->GetTexture(7, "B", true);
    EXPECT_EQ(store->GetEntryCount(), 2u);
    EXPECT_NE(plain.GetTexture().GetId(), mirrored.GetTexture().GetId());
    EXPECT_TRUE(mirrored.IsMirrored());
    EXPECT_TRUE(HasPalette(7));
    // The mirrored side's palette key is the page id with the top bit set, 7 | 0x80000000, so
    // releasing one side leaves the other's palette in place.
    EXPECT_TRUE(HasPalette(0x80000007u));
    EXPECT_EQ(pack.livePages, 2);
    plain.Reset();
    EXPECT_FALSE(HasPalette(7));
    EXPECT_TRUE(HasPalette(0x80000007u));
    EXPECT_EQ(store->GetRefCount(7, true), 1);
}

TEST_F(StoreTest, APageThatCannotBeMadeGivesAnEmptyReferenceAndKeepsNothing) {
    struct Case {
        const char* what;
        uint32_t page;
        const char* name;
        bool failCreate;
        Calls calls;
    };
    const Case cases[] = {
        {"an image the loader does not know", 7, "Nope", false, {"object Nope"}},
        {"the loader fails to make the page", 7, "A", true, {"object A", "create 7"}},
        {"page id 0", 0, "A", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pack.calls.clear();
        pack.failCreate = c.failCreate;
        CImgStore2Ref ref = store->GetTexture(c.page, c.name, false);
        EXPECT_TRUE(ref.IsEmpty());
        EXPECT_TRUE(ref.GetTexture().IsEmpty());
        // The calls show where each request stops: page id 0 before any question, an unknown name
        // after the size question, a failed create after both.
        EXPECT_EQ(pack.calls, c.calls);
        EXPECT_EQ(store->GetEntryCount(), 0u);
        EXPECT_EQ(store->GetPoolStats().used, 0u);
        EXPECT_EQ(TextureCount(), 0);
        EXPECT_FALSE(HasPalette(7));
        EXPECT_EQ(pack.livePages, 0);
    }
}

TEST_F(StoreTest, APageTheTexturerRefusesIsKeptWithAnEmptyHandleUntilReleased) {
    CImgStore2Ref tiny = store->GetTexture(8, "Tiny", false);
    // The reference holds a count although the page has no texture, so only the handle tells
    // whether there is something to draw.
    EXPECT_FALSE(tiny.IsEmpty());
    EXPECT_TRUE(tiny.GetTexture().IsEmpty());
    EXPECT_EQ(store->GetRefCount(8, false), 1);
    EXPECT_EQ(TextureCount(), 0);
    tiny.Reset();
    EXPECT_EQ(store->GetEntryCount(), 0u);
    EXPECT_FALSE(HasPalette(8));
    EXPECT_EQ(pack.livePages, 0);
    EXPECT_EQ(store->GetPoolStats().used, 0u);
}

// Counts left when the store goes are reported, and their textures, palettes and pages given back.
TEST_F(StoreTest, AStoreGoingWithLiveEntriesReleasesThemAndSaysSo) {
    {
        CImgStore2Ref plain = store->GetTexture(7, "A", false);
        CImgStore2Ref mirrored = store->GetTexture(7, "A", true);
        // Counts added by hand outlive the references: plain reaches 1 + 1 and mirrored 1 + 2, and
        // the closing brace takes one from each, leaving 1 and 2.
        store->AddRef(7, false);
        store->AddRef(7, true);
        store->AddRef(7, true);
        store->AddRef(12, false); // no such entry: nothing
    }
    EXPECT_EQ(store->GetRefCount(7, false), 1);
    EXPECT_EQ(store->GetRefCount(7, true), 2);
    EXPECT_EQ(TextureCount(), 2);
    // Cleared so that the two lines counted below come from the store's destruction alone.
    log.lines.clear();
    store.reset();
    EXPECT_EQ(log.Count("IMAGESTORE: (image remaining) 7 1"), 1);
    EXPECT_EQ(log.Count("IMAGESTORE: (image remaining) 7 (flipped) 2"), 1);
    EXPECT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(TextureCount(), 0);
    EXPECT_FALSE(HasPalette(7));
    EXPECT_FALSE(HasPalette(0x80000007u));
    EXPECT_EQ(pack.livePages, 0);
}

} // namespace
