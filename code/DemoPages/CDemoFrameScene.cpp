/*
 * Builds a layered tile map with a moving bar, shows it through a 2D engine view on the interface
 * stack, and adds labels as separate presentations at higher levels. Create fills the engine's map
 * first, then pushes the root holding the view, then registers the labels. The animator, the
 * presentation manager and the view keep raw pointers to objects the scene owns, so the destructor
 * detaches them all before its members are destroyed. Create relies on that same destructor to
 * undo a partly built scene.
 */
#include "DemoPages/CDemoFrameScene.h"

#include "Display2/CKyImage2Surface16.h"
#include "Display2/CKyPresentationManager.h"
#include "Display2/CLockedSurface.h"
#include "Display2/IKyAnimation.h"
#include "Interface/C2DEngineInterface.h"
#include "Interface/CInterfManager.h"
#include "Interface/CInterface.h"
#include "KyKernel/CUIManager.h"
#include "SampleData/SampleLetters/CSampleLetters.h"

#include <string>

namespace {

constexpr int32_t kFrameTileWidth = 64;
constexpr int32_t kFrameTileHeight = 32;
// The tile colour (0xBBGGRR) of layers 1 to 3.
constexpr uint32_t kFrameTileColours[3] = {0x604020, 0x2080A0, 0x3030C0};

// A tile with its layer's colour, a darker frame and its number.
class CDemoFrameTile : public CKyImage2Surface16 {
public:
    // The layer has to be 1 to 3, because WritePixels uses layer - 1 as an index into the colour
    // table.
    CDemoFrameTile(int32_t layer, int32_t number)
        : CKyImage2Surface16(kFrameTileWidth, kFrameTileHeight, 0, 255), m_layer(layer), m_number(number) {}

    void WritePixels(CLockedSurface& surface) override {
        const uint32_t colour = kFrameTileColours[m_layer - 1];
        // Halves all three channels at once for the frame: the shift moves each channel's lowest
        // bit into its neighbour, and the mask removes it. 0x604020 becomes 0x302010.
        surface.FillRect(surface.ConvertColor((colour >> 1) & 0x7F7F7F), surface.GetArea());
        // Painted over the darker fill but one pixel smaller on each side, which leaves a
        // one-pixel frame.
        surface.FillRect(surface.ConvertColor(colour),
                         CKyRect(1, 1, kFrameTileWidth - 1, kFrameTileHeight - 1));
        const std::string text = std::to_string(m_number);
        // Centres the number from its width at scale 2, so one, two and three digits all sit in
        // the middle.
        const int32_t x = (kFrameTileWidth - CSampleLetters::TextWidth(text, 2)) / 2;
        CSampleLetters::Draw(surface, x, (kFrameTileHeight - 2 * CSampleLetters::kHeight) / 2, text,
                             surface.ConvertColor(0xFFFFFF), 2);
    }

private:
    int32_t m_layer;
    int32_t m_number;
};

} // namespace

// A bar that moves one step to the right each tick, over 16 steps.
class CDemoFramePulse : public CKyImage2Surface16, public IKyAnimation {
public:
    static constexpr int32_t kSteps = 16;
    CDemoFramePulse() : CKyImage2Surface16(kSteps * 8, 16, 2, 255) {}

    void WritePixels(CLockedSurface& surface) override {
        surface.FillRect(surface.ConvertColor(0x202020), surface.GetArea());
        // The bar is 8 pixels wide and the image 16 * 8 = 128. Tick 15 puts it at x = 120, flush
        // with the right edge, and tick 16 brings it back to 0.
        const int32_t x = (ticks % kSteps) * 8;
        surface.FillRect(surface.ConvertColor(0x00FFFF), CKyRect(x, 0, x + 8, 16));
    }
    // Marks the image dirty after each step, because the new bar position reaches the surface only
    // when WritePixels runs again.
    void Update() override {
        ++ticks;
        SetDirty(true);
    }

    int32_t ticks = 0;
};

// A box naming its presentation level, drawn at a place of its own.
class CDemoFrameLabel : public CKyImage2Surface16, public CKyPresentationManager::IPresentation {
public:
    static constexpr int32_t kWidth = 96;
    static constexpr int32_t kHeight = 24;
    // Keeps the text pointer without copying the characters, so the text must outlive the label;
    // Create passes string literals. The level is stored because the destructor of the scene
    // removes presentations by level.
    CDemoFrameLabel(uint32_t presentationLevel, const char* text, CKyPoint at, uint32_t colour)
        : CKyImage2Surface16(kWidth, kHeight, 0, 255), level(presentationLevel), m_text(text), m_at(at),
          m_colour(colour) {}

    void WritePixels(CLockedSurface& surface) override {
        surface.FillRect(surface.ConvertColor(0xFFFFFF), surface.GetArea());
        surface.FillRect(surface.ConvertColor(m_colour), CKyRect(2, 2, kWidth - 2, kHeight - 2));
        CSampleLetters::Draw(surface, 6, (kHeight - 2 * CSampleLetters::kHeight) / 2, m_text,
                             surface.ConvertColor(0xFFFFFF), 2);
    }
    // The presentation manager calls this for the label's level; the label then draws itself as an
    // ordinary image at its fixed place.
    void Present(IKyRenderer2* renderer) override { Draw(renderer, &m_at, nullptr, nullptr, nullptr); }

    const uint32_t level;

private:
    const char* m_text;
    CKyPoint m_at;
    uint32_t m_colour;
};

CDemoFrameScene::CDemoFrameScene(const refcount_ptr<CUIManager>& ui) : m_engine(ui) {}

std::unique_ptr<CDemoFrameScene> CDemoFrameScene::Create(const refcount_ptr<CUIManager>& ui) {
    refcount_ptr<CKyPresentationManager> pm = GetPresentationManager();
    refcount_ptr<CInterfManager> manager = GetInterfManager();
    // Checked before anything is built, so a missing manager or animator leaves nothing to undo.
    if (!pm || !manager || !pm->GetAnimator()) return nullptr;
    std::unique_ptr<CDemoFrameScene> scene(new CDemoFrameScene(ui));
    C2DEngineMap* map = scene->m_engine.GetMap();
    // The number runs on across the layers. With 13 * 19 = 247 cells, layer 1 gets 1 to 247, layer
    // 2 gets 248 to 330 and layer 3 gets 331 to 380.
    int32_t number = 0;
    for (int32_t layer = 1; layer <= 3; ++layer) {
        // Layer 1 fills the screen; layers 2 and 3 hold every third and every fifth tile, shifted by a
        // quarter tile, so all three show.
        const int32_t every = layer == 1 ? 1 : layer == 2 ? 3 : 5;
        // Layer 1 is not shifted, layer 2 moves by (16, 8) and layer 3 by (32, 16).
        const CKyPoint shift((layer - 1) * kFrameTileWidth / 4, (layer - 1) * kFrameTileHeight / 4);
        for (int32_t row = 0; row < kRows; ++row)
            for (int32_t column = 0; column < kColumns; ++column) {
                // Counts cells row by row. As 13 is not a multiple of 3 or 5, the chosen columns
                // differ from row to row: layer 2 takes columns 0, 3, 6, 9 and 12 in row 0 but 2,
                // 5, 8 and 11 in row 1.
                if ((row * kColumns + column) % every != 0) continue;
                const CKyPoint at(column * kFrameTileWidth + shift.x, row * kFrameTileHeight + shift.y);
                map->AddElement(at, layer, new CDemoFrameTile(layer, ++number));
            }
    }
    auto* pulse = new CDemoFramePulse;
    map->AddElement(CKyPoint(336, 284), 4, pulse);
    // The map owns the bar, while the scene and the animator only point to it. It is stored here
    // so the destructor can take it off the animator even when a later step fails.
    scene->m_pulse = pulse;
    pm->GetAnimator()->AddAnimation(pulse);

    const CKyRect* screen = manager->GetScreenArea();
    scene->m_engine.SetViewBounds(CKyRect(0, 0, kColumns * kFrameTileWidth, kRows * kFrameTileHeight));
    auto* root = new CInterfFullScreen;
    // The view points at the engine inside the scene. The scene lives on the heap and cannot be
    // copied, so that address stays valid when the unique_ptr is moved to the caller.
    auto* view = new C2DEngineInterface(&scene->m_engine, root, screen);
    root->AddChild(view);
    if (!manager->PushInterface(root)) {
        delete root;
        return nullptr;
    }
    // Set only after a successful push; until then the root is deleted locally.
    scene->m_root = root;

    struct LabelRow {
        uint32_t level;
        const char* text;
        uint32_t colour;
    } const rows[] = {
        {6, "L6", 0x0000A0}, {11, "L11", 0x00A000}, {16, "L16", 0xA00000}, {0xFFFFFFFF, "TOP", 0x404040}};
    int32_t x = 560;
    for (const LabelRow& row : rows) {
        auto label = std::make_unique<CDemoFrameLabel>(row.level, row.text, CKyPoint(x, 16 + (x - 560) / 2),
                                                       row.colour);
        // A refused label is freed here and never enters m_labels, so the destructor removes only
        // levels this scene registered itself.
        if (!pm->AddPresentation(label.get(), row.level)) return nullptr;
        scene->m_labels.push_back(std::move(label));
        x += 48;
    }
    return scene;
}

// Everything is detached before the members go: the labels while m_labels still owns them, the bar
// before the engine's map frees it, and the root with its view before m_engine is destroyed.
CDemoFrameScene::~CDemoFrameScene() {
    if (refcount_ptr<CKyPresentationManager> pm = GetPresentationManager())
        for (const auto& label : m_labels)
            pm->RemovePresentation(label->level);
    if (refcount_ptr<CKyPresentationManager> pm = GetPresentationManager(); pm && pm->GetAnimator())
        pm->GetAnimator()->RemoveAnimation(m_pulse);
    if (refcount_ptr<CInterfManager> manager = GetInterfManager()) manager->RemoveInterface(m_root);
    delete m_root;
}

int32_t CDemoFrameScene::GetTicks() const {
    return m_pulse ? m_pulse->ticks : 0;
}
