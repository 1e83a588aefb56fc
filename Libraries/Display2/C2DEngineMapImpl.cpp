/*
 * Stores the images of a 2D map in layers and draws the ones that touch the screen area. The
 * sorted layers hold the sprites, while an index from id to layer number says where to look;
 * adding, moving and removing must keep the two in step. A change marks the layer's bounds and the
 * visible list as stale, and the next Draw builds both again before it touches an image. Draw
 * otherwise repeats the list it already has.
 */
#include "Display2/C2DEngineMapImpl.h"

#include "Display2/IKyImage2.h"
#include "KyBase/PoolHeap.h"
#include "KyKernel/CUIManager.h"

#include <algorithm>
#include <new>

namespace {

// Page, growth and block size of both pools.
constexpr uint32_t kEnginePoolPage = 65536;
constexpr uint32_t kEnginePoolGrowth = 65536;
constexpr uint32_t kEnginePoolBlock = 64;
constexpr size_t kEngineLayerReserve = 1536;
constexpr size_t kEngineSpriteReserve = 32;
constexpr size_t kEngineVisibleReserve = 512;

// Adapts a pool to the allocator interface; the size given to Deallocate is dropped, as the pool
// frees by block alone.
class C2DEnginePoolAllocator : public IKyAllocator {
public:
    C2DEnginePoolAllocator() { m_pool.Create(kEnginePoolPage, kEnginePoolGrowth, kEnginePoolBlock); }
    void* Allocate(size_t size) override { return m_pool.Alloc(size); }
    void Deallocate(void* block, size_t) override { m_pool.Free(block); }

private:
    PoolHeap m_pool;
};

// Never destroyed: an engine held by a static object may still give blocks back at exit.
IKyAllocator* C2DEnginePool(int which) {
    // Both pools are made on the first call, whichever of them is asked for.
    static C2DEnginePoolAllocator* const lists = new C2DEnginePoolAllocator;
    static C2DEnginePoolAllocator* const index = new C2DEnginePoolAllocator;
    return which == 0 ? lists : index;
}

// The comparisons are strict, so rectangles that only share an edge do not overlap: r.x2 = 100
// against area.x1 = 100 gives false.
bool C2DEngineOverlaps(const CKyRect& r, const CKyRect& area) {
    return r.x1 < area.x2 && r.y1 < area.y2 && r.x2 > area.x1 && r.y2 > area.y1;
}

} // namespace

IKyAllocator* C2DEngineMapImpl::ListAllocator() {
    return C2DEnginePool(0);
}

IKyAllocator* C2DEngineMapImpl::IndexAllocator() {
    return C2DEnginePool(1);
}

C2DEngineMapImpl::Layer::Layer(int32_t n) : number(n), sprites(ListAllocator()) {
    sprites.reserve(kEngineSpriteReserve);
}

C2DEngineMapImpl::C2DEngineMapImpl(C2DEngine* engine, const refcount_ptr<CUIManager>& uiManager)
    : m_engine(engine), m_uiManager(uiManager), m_index(IndexAllocator()), m_layers(ListAllocator()) {
    m_layers.reserve(kEngineLayerReserve);
    m_visible.reserve(kEngineVisibleReserve);
}

C2DEngineMapImpl::~C2DEngineMapImpl() {
    Clear();
}

// The index narrows the search to one layer; there the scan is linear, because sprites are sorted
// by position and not by id.
IKyImage2* C2DEngineMapImpl::GetElement(int32_t id) {
    const auto at = m_index.find(id);
    if (at == m_index.end()) return nullptr;
    Layer* layer = FindLayer(at->second);
    if (!layer) return nullptr;
    for (const Sprite& s : layer->sprites)
        if (s.id == id) return s.image;
    return nullptr;
}

// The pointer holds only until a layer is inserted, so look it up again after LayerFor.
C2DEngineMapImpl::Layer* C2DEngineMapImpl::FindLayer(int32_t number) {
    const auto at = std::lower_bound(m_layers.begin(), m_layers.end(), number,
                                     [](const Layer& l, int32_t n) { return l.number < n; });
    return at != m_layers.end() && at->number == number ? at : nullptr;
}

// Inserting keeps the numbers ascending, which both binary searches rely on, and may move the
// other layers in memory. A layer whose sprites are all removed stays in the list.
C2DEngineMapImpl::Layer& C2DEngineMapImpl::LayerFor(int32_t number) {
    const auto at = std::lower_bound(m_layers.begin(), m_layers.end(), number,
                                     [](const Layer& l, int32_t n) { return l.number < n; });
    if (at != m_layers.end() && at->number == number) return *at;
    return *m_layers.insert(at, Layer(number));
}

void C2DEngineMapImpl::InsertSprite(Layer& layer, const Sprite& sprite) {
    const auto at = std::lower_bound(
        layer.sprites.begin(), layer.sprites.end(), sprite, [](const Sprite& a, const Sprite& b) {
            return a.position.y != b.position.y ? a.position.y < b.position.y : a.position.x < b.position.x;
        });
    layer.sprites.insert(at, sprite);
    layer.boundsDirty = true;
}

int32_t C2DEngineMapImpl::AddElement(const CKyPoint& position, int32_t layer, IKyImage2* image) {
    if (!image || layer <= 0) return 0;
    // Ids start at 1, which leaves 0 and -1 free for the refusals. A failed add still uses up its
    // id.
    const int32_t id = ++m_lastId;
    Sprite sprite{image, position, CKyPoint(), id};
    // The size is read here and again in MoveElement; culling works with this stored copy.
    image->GetSize(&sprite.size);
    bool placed = false;
    try {
        // The flag tells the handler which step failed. If the index insert threw, the sprite
        // already sits in a layer and must come out before its image is deleted.
        InsertSprite(LayerFor(layer), sprite);
        placed = true;
        m_index.insert({id, layer});
    } catch (const std::bad_alloc&) {
        Sprite taken{};
        int32_t from = 0;
        if (placed) TakeSprite(id, &taken, &from);
        delete image;
        return -1;
    }
    m_changed = true;
    return id;
}

// Leaves the index as it is: the caller erases or updates the entry afterwards.
bool C2DEngineMapImpl::TakeSprite(int32_t id, Sprite* out, int32_t* layerNumber) {
    // The index may not hold the id yet (an add that failed half-way): then every layer is searched.
    const auto at = m_index.find(id);
    for (Layer& layer : m_layers) {
        if (at != m_index.end() && layer.number != at->second) continue;
        for (auto s = layer.sprites.begin(); s != layer.sprites.end(); ++s) {
            if (s->id != id) continue;
            *out = *s;
            *layerNumber = layer.number;
            layer.sprites.erase(s);
            layer.boundsDirty = true;
            return true;
        }
    }
    return false;
}

bool C2DEngineMapImpl::RemoveElement(int32_t id) {
    if (id == -1) return false;
    const auto at = m_index.find(id);
    if (at == m_index.end()) return false;
    Sprite sprite{};
    int32_t from = 0;
    const bool found = TakeSprite(id, &sprite, &from);
    // Erased only after TakeSprite, which reads this entry to find the layer.
    m_index.erase(at);
    if (found) delete sprite.image;
    // The visible list may still point to the deleted image; this flag makes Draw rebuild the list
    // before using it.
    m_changed = true;
    return true;
}

bool C2DEngineMapImpl::MoveElement(int32_t id, int32_t layer, const CKyPoint& position) {
    if (id == -1 || layer <= 0) return false;
    const auto at = m_index.find(id);
    if (at == m_index.end()) return false;
    Sprite sprite{};
    int32_t from = 0;
    // The sprite is taken out first, so a move within one layer cannot leave it there twice. Its
    // old layer is remembered by number, since LayerFor may shift the layers.
    if (!TakeSprite(id, &sprite, &from)) return false;
    const Sprite old = sprite;
    sprite.position = position;
    sprite.image->GetSize(&sprite.size);
    try {
        InsertSprite(LayerFor(layer), sprite);
    } catch (const std::bad_alloc&) {
        // Its old layer kept the room the sprite left: putting it back cannot fail.
        InsertSprite(*FindLayer(from), old);
        return false;
    }
    // The iterator is still good: nothing has changed the index since the lookup.
    at->second = layer;
    m_changed = true;
    return true;
}

// Ids are collected first because RemoveElement erases from the index, which must not happen while
// the loop walks it.
void C2DEngineMapImpl::RemoveWhere(bool all, int32_t layer) {
    KyVector<int32_t> ids;
    for (const auto& [id, number] : m_index)
        if (all || number == layer) ids.push_back(id);
    for (int32_t id : ids)
        RemoveElement(id);
}

void C2DEngineMapImpl::RemoveLayer(int32_t layer) {
    RemoveWhere(false, layer);
}

// The layer argument is ignored when all is true. The id counter is not reset, so later ids go on
// from the last one.
void C2DEngineMapImpl::Clear() {
    RemoveWhere(true, 0);
}

void C2DEngineMapImpl::Rebuild(const CKyPoint& view, const CKyRect& area) {
    m_visible.clear();
    // Turns map positions into screen positions: with area.x1 = 100 and view.x = 30 the shift is
    // 70, and a sprite at map x 50 lands at 120.
    const CKyPoint shift(area.x1 - view.x, area.y1 - view.y);
    for (Layer& layer : m_layers) {
        if (layer.boundsDirty) {
            layer.bounds = CKyRect();
            bool first = true;
            for (const Sprite& s : layer.sprites) {
                const CKyRect r = CKyRect::FromPosSize(s.position, s.size);
                // The first sprite's rectangle starts the union; starting from the default
                // rectangle would mix its corners into the bounds.
                if (first) {
                    layer.bounds = r;
                    first = false;
                    continue;
                }
                layer.bounds.x1 = std::min(layer.bounds.x1, r.x1);
                layer.bounds.y1 = std::min(layer.bounds.y1, r.y1);
                layer.bounds.x2 = std::max(layer.bounds.x2, r.x2);
                layer.bounds.y2 = std::max(layer.bounds.y2, r.y2);
            }
            layer.boundsDirty = false;
        }
        // Bounds are kept in map coordinates, so scrolling does not make them stale. Shifted to
        // the screen, they let a whole layer be skipped without visiting its sprites.
        const CKyRect& b = layer.bounds;
        if (layer.sprites.empty() ||
            !C2DEngineOverlaps(CKyRect(b.x1 + shift.x, b.y1 + shift.y, b.x2 + shift.x, b.y2 + shift.y), area))
            continue;
        for (const Sprite& s : layer.sprites) {
            const CKyRect r = CKyRect::FromPosSize(s.position + shift, s.size);
            if (!C2DEngineOverlaps(r, area)) continue;
            const bool partial = r.x1 < area.x1 || r.y1 < area.y1 || r.x2 > area.x2 || r.y2 > area.y2;
            m_visible.push_back(Visible{s.image, CKyPoint(r.x1, r.y1), partial});
        }
    }
    // Records what the list was built for; Draw compares against these values.
    m_changed = false;
    m_builtView = view;
    m_builtArea = area;
}

void C2DEngineMapImpl::Draw(IKyRenderer2* target, const CKyPoint& view, const CKyRect& area) {
    if (m_changed || view != m_builtView || area != m_builtArea) Rebuild(view, area);
    for (const Visible& v : m_visible)
        v.image->Draw(target, &v.position, nullptr, nullptr, &area);
}
