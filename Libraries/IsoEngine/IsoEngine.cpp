/*
 * Keeps one iso engine behind a counted handle and implements the free functions that place
 * images, set up the ground and move the view. Calls that need the engine take a counted copy of
 * the handle first and answer quietly when there is none. A placed image is known twice, as an
 * element of the 2D engine's map and as a record from packed key to element id, and the two are
 * changed together. A move of the view sets the 2D engine's position, lets the ground follow it
 * and then tells the listeners. Points convert to cells only once a view rectangle is set, since
 * an empty one contains no point.
 */
#include "IsoEngine/IsoEngine.h"

#include "Display2/C2DEngine.h"
#include "Display2/IKyImage2.h"
#include "IsoEngine/CIsoEngineGround.h"
#include "IsoEngine/CIsoLayer.h"
#include "IsoEngine/IsoGeometry.h"
#include "IsoEngine/IsoGroundPictures.h"
#include "KyBase/PoolHeap.h"
#include "KyKernel/CUIManager.h"

#include <algorithm>
#include <map>
#include <functional>
#include <new>
#include <utility>
#include <vector>

namespace {

// The pool of the placed-image records: thousands are made and freed whenever the map is redrawn.
// Made once for the process and never destroyed, so that an engine still alive at exit can free
// its records into it.
PoolHeap& IsoPlacedPool() {
    static PoolHeap* pool = [] {
        auto* made = new PoolHeap;
        made->Create(0x10000, 0x40000, 0x40);
        return made;
    }();
    return *pool;
}

// Feeds the map's nodes from the shared pool. It holds no state, so a node taken from the map can
// be freed or put back through whichever copy of the allocator is at hand.
template <class T>
struct IsoPlacedAllocator {
    using value_type = T;
    IsoPlacedAllocator() = default;
    template <class U>
    IsoPlacedAllocator(const IsoPlacedAllocator<U>&) {}
    T* allocate(size_t n) {
        void* block = IsoPlacedPool().Alloc(n * sizeof(T));
        // The pool reports exhaustion with null, while std::map expects an exception;
        // IsoEngineAddImage catches this one.
        if (!block) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) { IsoPlacedPool().Free(block); }
    template <class U>
    bool operator==(const IsoPlacedAllocator<U>&) const {
        // Equal for all types, because every instance draws on the same pool.
        return true;
    }
    template <class U>
    bool operator!=(const IsoPlacedAllocator<U>&) const {
        return false;
    }
};

using IsoPlacedMap =
    std::map<uint32_t, int32_t, std::less<uint32_t>, IsoPlacedAllocator<std::pair<const uint32_t, int32_t>>>;

} // namespace

// Members in the order the engine is built; destroyed in reverse, the listeners first.
struct CIsoEngine::Impl {
    std::unique_ptr<C2DEngine> engine2d;
    CKyRect view;
    // The map's side in cells; valid cells run from 0 to n - 1 on both axes.
    int32_t n = 0;
    // (layer value, x, y) packed in 12, 10 and 10 bits -> element id of the 2D engine's map.
    IsoPlacedMap placed;
    std::unique_ptr<CIsoEngineGround> ground;
    // Stored and handed back by the view option calls; nothing here acts on it.
    int32_t delay = 0;
    bool scrolling = true;
    bool viewActive = true;
    // Borrowed pointers: the engine does not delete them, so a listener has to unregister before
    // it dies.
    std::vector<IIsoCBScroll*> listeners;
};

// The ground starts with a placeholder 8 x 8 view until IsoEngineSetViewRect gives the real one. A
// null indexer is allowed and means seed 0; the seed is read while the arguments are evaluated,
// before the ground engine is constructed with the indexer.
CIsoEngine::CIsoEngine(int32_t n, IIsoGroundIndexer* indexer) : m_impl(std::make_unique<Impl>()) {
    m_impl->engine2d = std::make_unique<C2DEngine>(CUIManager::GetRef());
    m_impl->engine2d->SetScrollStep(CKyPoint(1, 1));
    m_impl->n = n;
    m_impl->ground = std::make_unique<CIsoEngineGround>(
        CKyRect(0, 0, 8, 8), n, indexer, indexer ? static_cast<uint32_t>(indexer->GetSeed()) : 0);
}

// Spells out the teardown order rather than leaving it to the members: no listener is left to
// call, then the ground goes, then the records, and last the 2D engine whose element ids those
// records hold.
CIsoEngine::~CIsoEngine() {
    m_impl->listeners.clear();
    m_impl->ground.reset();
    m_impl->placed.clear();
    m_impl->engine2d.reset();
}

C2DEngine* CIsoEngine::Get2DEngine() {
    return m_impl->engine2d.get();
}

CIsoEngineGround* CIsoEngine::GetGround() {
    return m_impl->ground.get();
}

const CKyRect& CIsoEngine::GetViewRect() const {
    return m_impl->view;
}

namespace {

// A function-local static, so the handle exists from its first use, whatever the order in which
// other globals are initialised.
refcount_ptr<CIsoEngine>& IsoEngineHandle() {
    static refcount_ptr<CIsoEngine> handle;
    return handle;
}

// The engine's state for one call, or null when no engine exists. The counted copy keeps the engine
// alive while a listener or an image's destructor runs.
struct IsoEngineCall {
    refcount_ptr<CIsoEngine> engine = IsoEngineHandle();
    // Dereferences the engine without a test: check the call with operator bool first.
    CIsoEngine::Impl* operator->() const { return engine->GetImpl(); }
    explicit operator bool() const { return static_cast<bool>(engine); }
};

// Besides guarding the map's range, this keeps x and y within the 10 bits each that IsoPlacedKey
// gives them.
bool IsoOnMap(const CIsoEngine::Impl& e, const CKyPoint& cell) {
    return cell.x >= 0 && cell.y >= 0 && cell.x < e.n && cell.y < e.n;
}

// The largest value that fits the key's 12 bits. A layer's value is twice its table number, so the
// highest from the table is 2 x 2047 = 4094.
constexpr int32_t kIsoMaxLayerValue = 4095;

bool IsoLayerUsable(const CIsoLayer* layer) {
    return layer && layer->GetValue() >= 0 && layer->GetValue() <= kIsoMaxLayerValue;
}

// Packs without masking, so the cell and the layer must have passed IsoOnMap and IsoLayerUsable; a
// larger x would spill into the layer's bits. Layer value 6 at (3, 5) gives 6 x 1048576 + 3 x 1024
// + 5 = 6294533.
uint32_t IsoPlacedKey(int32_t layerValue, const CKyPoint& cell) {
    return (static_cast<uint32_t>(layerValue) << 20) | (static_cast<uint32_t>(cell.x) << 10) |
           static_cast<uint32_t>(cell.y);
}

CKyPoint IsoImageSize(IKyImage2* image) {
    CKyPoint size;
    image->GetSize(&size);
    return size;
}

// The view's width and height.
CKyPoint IsoViewSize(const CKyRect& r) {
    return CKyPoint(r.x2 - r.x1, r.y2 - r.y1);
}

// The last step of a move, with the 2D engine already at its new position. The ground follows
// first, so a listener that looks at the engine finds both halves in the same place.
void IsoFollowAndTell(const IsoEngineCall& call, const CKyPoint& centre) {
    call->ground->FollowScroll(call->engine2d->GetViewPosition());
    // A copy: a listener may unregister itself or another while it is told.
    const std::vector<IIsoCBScroll*> listeners = call->listeners;
    // Each listener is looked up again before its call, because an earlier one may have removed it
    // and it may no longer exist. One added during the round is not in the copy and first hears
    // the next move.
    for (IIsoCBScroll* listener : listeners)
        if (std::find(call->listeners.begin(), call->listeners.end(), listener) != call->listeners.end())
            listener->OnScroll(centre, call.engine.get());
}

// Takes the element out of the 2D engine first and drops the record only if that worked, so a
// refused removal leaves an image that can still be found.
bool IsoRemoveRecorded(CIsoEngine::Impl& e, uint32_t key) {
    auto it = e.placed.find(key);
    if (it == e.placed.end()) return false;
    if (!e.engine2d->GetMap()->RemoveElement(it->second)) return false;
    // Erased by key, not through the iterator: an image's destructor may have run in the removal
    // and changed the records, which could leave the iterator dangling.
    e.placed.erase(key);
    return true;
}

// Tries the move, then judges it by the cell that ends up under the view's centre. Off the map,
// the position is put back and one diagonal is tried. Only the even directions slide, and they
// slide to odd ones, so the recursion goes one level deep at most.
bool IsoScrollOnce(const IsoEngineCall& call, int32_t d) {
    if (d < 0 || d > 7) return false;
    C2DEngine& engine2d = *call->engine2d;
    const CKyPoint before = engine2d.GetViewPosition();
    if (!engine2d.Scroll(d, 32, 16)) return false;
    CKyPoint c;
    IsoEngineGetCenterCell(c, nullptr, nullptr);
    const int32_t n = call->n;
    if (IsoOnMap(*call.engine->GetImpl(), c)) {
        IsoFollowAndTell(call, c);
        return true;
    }
    // Undone before the slide, so the diagonal starts from the old position and a failed scroll
    // leaves the view where it was.
    engine2d.SetViewPosition(before, false);
    // Off the diamond: slide along the map's edge by the neighbouring diagonal.
    switch (d) {
    // Up leaves the map over the edge x = 0 or y = 0. If it leads to (-1, 3), direction 1 is
    // tried: 32 pixels right and 16 up lower y by one and keep x, which runs along that edge.
    // Beyond the top corner both are negative, neither test holds and the scroll fails.
    case 0:
        if (c.x < 0 && c.y >= 0) return IsoScrollOnce(call, 1);
        if (c.y < 0 && c.x >= 0) return IsoScrollOnce(call, 7);
        break;
    // Down crosses x = n or y = n; direction 5 raises y alone and direction 3 raises x alone.
    case 4:
        if (c.x >= n && c.y < n) return IsoScrollOnce(call, 5);
        if (c.y >= n && c.x < n) return IsoScrollOnce(call, 3);
        break;
    // Left crosses x = 0 or y = n; direction 5 raises y alone and direction 7 lowers x alone.
    case 6:
        if (c.x < 0 && c.y < n) return IsoScrollOnce(call, 5);
        if (c.y >= n && c.x >= 0) return IsoScrollOnce(call, 7);
        break;
    // Right crosses y = 0 or x = n; direction 3 raises x alone and direction 1 lowers y alone.
    case 2:
        if (c.y < 0 && c.x < n) return IsoScrollOnce(call, 3);
        if (c.x >= n && c.y >= 0) return IsoScrollOnce(call, 1);
        break;
    default:
        break;
    }
    return false;
}

} // namespace

bool IsoEngineCreate(int32_t n, IIsoGroundIndexer* indexer) {
    // The upper limit keeps each coordinate within the placed key's 10 bits: 1023 is the last that
    // fits.
    if (IsoEngineHandle() || n < 3 || n > kIsoMaxMapSize) {
        delete indexer;
        return false;
    }
    IsoEngineHandle() = refcount_ptr<CIsoEngine>(new CIsoEngine(n, indexer));
    return true;
}

// Gives up the handle's own reference only. A call in progress or a copy from IsoEngineAcquire
// keeps the engine alive, while calls started afterwards find none.
void IsoEngineDestroy() {
    IsoEngineHandle() = refcount_ptr<CIsoEngine>();
}

void IsoEngineAcquire(refcount_ptr<CIsoEngine>& out) {
    out = IsoEngineHandle();
}

CKyPoint IsoEngineGetMapSize() {
    IsoEngineCall call;
    return call ? CKyPoint(call->n, call->n) : CKyPoint();
}

// Replaces whatever the cell holds on this layer, so there is at most one image for each key. A
// null image is refused before anything is touched.
bool IsoEngineAddImage(const CKyPoint& cell, const CIsoLayer* layer, IKyImage2* image, int32_t dx,
                       int32_t dy) {
    IsoEngineCall call;
    if (!image) return false;
    if (!call || !IsoOnMap(*call.engine->GetImpl(), cell) || !IsoLayerUsable(layer)) {
        delete image;
        return false;
    }
    // The answer is ignored, since an empty place is the usual case. The old image has already
    // gone if the new one is then refused.
    IsoEngineRemoveImage(cell, layer);
    const CKyPoint size = IsoImageSize(image);
    const CKyPoint position = IsoImagePosition(cell, size.x, size.y, dx, dy);
    const int32_t id =
        call->engine2d->GetMap()->AddElement(position, IsoDepthKey(layer->GetValue(), cell), image);
    // -1: the 2D engine could not store it and deleted it; 0: it did not take it.
    if (id == 0) delete image;
    if (id <= 0) return false;
    try {
        // Can throw when the pool has no room for a new node.
        call->placed[IsoPlacedKey(layer->GetValue(), cell)] = id;
    } catch (const std::bad_alloc&) {
        // Not recorded, it could never be found or removed: it goes at once.
        call->engine2d->GetMap()->RemoveElement(id);
        return false;
    }
    return true;
}

bool IsoEngineRemoveImage(const CKyPoint& cell, const CIsoLayer* layer) {
    IsoEngineCall call;
    if (!call || !IsoOnMap(*call.engine->GetImpl(), cell) || !IsoLayerUsable(layer)) return false;
    return IsoRemoveRecorded(*call.engine->GetImpl(), IsoPlacedKey(layer->GetValue(), cell));
}

// The pointer is borrowed: the 2D engine's map keeps the image, and removing or replacing it ends
// its use.
IKyImage2* IsoEngineFindImage(const CKyPoint& cell, const CIsoLayer* layer) {
    IsoEngineCall call;
    if (!call || !IsoOnMap(*call.engine->GetImpl(), cell) || !IsoLayerUsable(layer)) return nullptr;
    auto it = call->placed.find(IsoPlacedKey(layer->GetValue(), cell));
    return it != call->placed.end() ? call->engine2d->GetMap()->GetElement(it->second) : nullptr;
}

// Moves the element under its old id, giving it the depth and position of the new cell. The same
// cell is allowed and then changes only the offsets.
bool IsoEngineMoveImage(const CKyPoint& cell, const CIsoLayer* layer, const CKyPoint& newCell, int32_t dx,
                        int32_t dy) {
    IsoEngineCall call;
    if (!call || !IsoOnMap(*call.engine->GetImpl(), cell) || !IsoOnMap(*call.engine->GetImpl(), newCell) ||
        !IsoLayerUsable(layer))
        return false;
    auto it = call->placed.find(IsoPlacedKey(layer->GetValue(), cell));
    if (it == call->placed.end()) return false;
    // Copied out now, because clearing the target cell may change the records and the iterator is
    // not used after that.
    const int32_t id = it->second;
    IKyImage2* image = call->engine2d->GetMap()->GetElement(id);
    if (!image) return false;
    const uint32_t newKey = IsoPlacedKey(layer->GetValue(), newCell);
    // A move onto an occupied (cell, layer) replaces what was there, as an add does.
    if (newKey != it->first) IsoRemoveRecorded(*call.engine->GetImpl(), newKey);
    const CKyPoint size = IsoImageSize(image);
    // Done before the record is rekeyed, so when the 2D engine refuses, the image is still
    // recorded at its old cell.
    if (!call->engine2d->GetMap()->MoveElement(id, IsoDepthKey(layer->GetValue(), newCell),
                                               IsoImagePosition(newCell, size.x, size.y, dx, dy)))
        return false;
    // The node is reused for the new key: re-inserting cannot fail for want of memory.
    auto node = call->placed.extract(IsoPlacedKey(layer->GetValue(), cell));
    node.key() = newKey;
    return call->placed.insert(std::move(node)).inserted;
}

// Collects the keys first and removes afterwards, since a removal erases from the very map being
// walked. The answer is true even when nothing was there to remove.
bool IsoEngineRemoveLayerImages(const CIsoLayer* layer) {
    IsoEngineCall call;
    if (!call || !IsoLayerUsable(layer)) return true;
    const uint32_t value = static_cast<uint32_t>(layer->GetValue());
    std::vector<uint32_t> keys;
    // The shift undoes IsoPlacedKey: the bits from 20 up are the layer value.
    for (const auto& entry : call->placed)
        if (entry.first >> 20 == value) keys.push_back(entry.first);
    for (uint32_t key : keys)
        IsoRemoveRecorded(*call.engine->GetImpl(), key);
    return true;
}

bool IsoEngineRemoveAllImages() {
    IsoEngineCall call;
    if (!call) return true;
    // Keys are gathered beforehand for the same reason as in IsoEngineRemoveLayerImages; one that
    // has vanished meanwhile is simply not found.
    std::vector<uint32_t> keys;
    for (const auto& entry : call->placed)
        keys.push_back(entry.first);
    for (uint32_t key : keys)
        IsoRemoveRecorded(*call.engine->GetImpl(), key);
    return true;
}

bool IsoAddImage(const CKyPoint& cell, const CIsoLayer* layer, IKyImage2* image, int32_t offsetX,
                 int32_t offsetY) {
    return IsoEngineAddImage(cell, layer, image, offsetX, offsetY);
}

bool IsoMoveImage(const CKyPoint& cell, const CIsoLayer* layer, const CKyPoint& newCell, int32_t offsetX,
                  int32_t offsetY) {
    return IsoEngineMoveImage(cell, layer, newCell, offsetX, offsetY);
}

bool IsoRemoveImage(const CKyPoint& cell, const CIsoLayer* layer) {
    return IsoEngineRemoveImage(cell, layer);
}

IKyImage2* IsoFindImage(const CKyPoint& cell, const CIsoLayer* layer) {
    return IsoEngineFindImage(cell, layer);
}

bool IsoRemoveLayerImages(const CIsoLayer* layer) {
    return IsoEngineRemoveLayerImages(layer);
}

// With no engine to pass it to, the object is deleted here, so the caller gives it up in either
// case. The calls for the still background, borders and tiles follow the same rule.
bool IsoEngineSetFaceImage(IKyImage2* face) {
    IsoEngineCall call;
    if (!call) {
        delete face;
        return false;
    }
    return call->ground->SetFaceImage(face);
}

bool IsoEngineSetStillBackground(IIsoStillBackground* background) {
    IsoEngineCall call;
    if (!call) {
        delete background;
        return false;
    }
    return call->ground->SetStillBackground(background);
}

bool IsoEngineSetAnimatedBackground(bool on) {
    IsoEngineCall call;
    return call && call->ground->SetAnimatedBackground(on);
}

bool IsoEngineAddGroundBorder(int32_t groundLayer, int32_t borderCode, IIsoBorder* border) {
    IsoEngineCall call;
    if (!call) {
        delete border;
        return false;
    }
    return call->ground->AddBorder(groundLayer, borderCode, border);
}

int32_t IsoEngineAddGroundLayer(bool water) {
    IsoEngineCall call;
    // -1 stands for no engine.
    return call ? call->ground->AddLayer(water) : -1;
}

bool IsoEngineAddGroundTile(int32_t groundLayer, IIsoGround2* tile) {
    IsoEngineCall call;
    if (!call) {
        delete tile;
        return false;
    }
    return call->ground->AddTile(groundLayer, tile);
}

void IsoEngineSetCellGroundLayer(const CKyPoint& cell, int32_t groundLayer) {
    IsoEngineCall call;
    if (call) call->ground->SetCellLayer(cell, groundLayer);
}

void IsoEngineSetCellFog(const CKyPoint& cell, bool fogged) {
    IsoEngineCall call;
    if (call) call->ground->SetCellFog(cell, fogged);
}

void IsoEngineSetDefaultGroundLayer(int32_t groundLayer) {
    IsoEngineCall call;
    if (call) call->ground->SetDefaultLayer(groundLayer);
}

void IsoEngineSetViewOption(int32_t delay) {
    IsoEngineCall call;
    if (call) call->delay = delay;
}

int32_t IsoEngineGetViewOption() {
    IsoEngineCall call;
    return call ? call->delay : 0;
}

// Only stores the switch: IsoEngineScroll and IsoEngineCenterOn move the view whatever it says, so
// a caller that wants to respect it has to ask.
void IsoEngineSetScrollingEnabled(bool on) {
    IsoEngineCall call;
    if (call) call->scrolling = on;
}

bool IsoEngineIsScrollingEnabled() {
    IsoEngineCall call;
    return call && call->scrolling;
}

void IsoEngineSetViewActive(bool on) {
    IsoEngineCall call;
    if (call) call->viewActive = on;
}

bool IsoEngineIsViewActive() {
    IsoEngineCall call;
    return call && call->viewActive;
}

// Each limit is a corner cell's centre less half the view. For n = 48 and an 800 x 600 view, x
// runs from -1504 + 32 - 400 = -1872 to 1504 + 32 - 400 = 1136, and y from 16 - 300 = -284 to 1504
// + 16 - 300 = 1220.
CKyRect IsoScrollLimits(int32_t n, const CKyRect& rect) {
    const CKyPoint size = IsoViewSize(rect);
    const int32_t w = size.x;
    const int32_t h = size.y;
    CKyRect limits(IsoCellToScreen({0, n - 1}).x + 32 - w / 2, IsoCellToScreen({0, 0}).y + 16 - h / 2,
                   IsoCellToScreen({n - 1, 0}).x + 32 - w + w / 2,
                   IsoCellToScreen({n - 1, n - 1}).y + 16 - h + h / 2);
    // A view at least as wide as the map (64 n pixels) would still travel 64 (n - 1) pixels sideways,
    // showing more of the void on one side than the other: it stays on the map's middle instead.
    if (w >= 64 * n) limits.x1 = limits.x2 = IsoCellToScreen({0, 0}).x + 32 - w / 2;
    // With n = 1 and an odd height such as 101, the far limit comes out as -35 against a near one
    // of -34; the clamp keeps the range from turning inside out.
    limits.x2 = std::max(limits.x2, limits.x1);
    limits.y2 = std::max(limits.y2, limits.y1);
    return limits;
}

// Listeners hear of a new rectangle only if the centre fell off the map and the view had to be
// centred again.
void IsoEngineSetViewRect(const CKyRect& rect) {
    IsoEngineCall call;
    if (!call) return;
    call->view = rect;
    call->ground->SetViewRect(rect);
    call->engine2d->SetViewBounds(IsoScrollLimits(call->n, rect));
    // After the bounds, which may have moved the position.
    call->ground->FollowScroll(call->engine2d->GetViewPosition());
    CKyPoint c;
    IsoEngineGetCenterCell(c, nullptr, nullptr);
    if (!IsoOnMap(*call.engine->GetImpl(), c)) IsoEngineCenterOn(CKyPoint(call->n / 2, call->n / 2), 0, 0);
}

void IsoEngineGetCenterCell(CKyPoint& cell, int32_t* dx, int32_t* dy) {
    IsoEngineCall call;
    cell = CKyPoint();
    if (!call) return;
    const CKyRect& r = call->view;
    const CKyPoint size = IsoViewSize(r);
    // The top left corner that a tile would have if it lay exactly in the middle of the view.
    const CKyPoint c(r.x1 + size.x / 2 - 32, r.y1 + size.y / 2 - 16);
    IsoEngineViewToCell(c, cell, nullptr);
    // A tile's box corner is the middle of the diamond at x - 1, so the lookup lands one too low.
    // The corner of (3, 2) is (32, 80), the centre of (2, 2), whose own corner is (0, 64).
    cell.x += 1;
    // How far the view is off the cell's exact centre. Passed back to IsoEngineCenterOn with the
    // same cell, these offsets give the same scroll position.
    if (dx || dy) {
        CKyPoint at;
        IsoEngineCellToView(cell, at);
        if (dx) *dx = c.x - at.x;
        if (dy) *dy = c.y - at.y;
    }
}

void IsoEngineCenterOn(const CKyPoint& cell, int32_t dx, int32_t dy) {
    IsoEngineCall call;
    if (!call || !IsoOnMap(*call.engine->GetImpl(), cell)) return;
    const CKyPoint size = IsoViewSize(call->view);
    const CKyPoint corner = IsoCellToScreen(cell);
    call->engine2d->SetViewPosition(
        CKyPoint(corner.x + 32 - size.x / 2 + dx, corner.y + 16 - size.y / 2 + dy), true);
    // Read back instead of reusing the argument, since dx and dy may have carried the centre into
    // another cell.
    CKyPoint c;
    IsoEngineGetCenterCell(c, nullptr, nullptr);
    IsoFollowAndTell(call, c);
}

bool IsoEngineScroll(int32_t direction) {
    IsoEngineCall call;
    return call && IsoScrollOnce(call, direction);
}

// A point outside the view gives cell (0, 0) and false. A point inside it over the void also gives
// false, but with the real off-map cell, which IsoEngineGetCenterCell needs to notice that the
// view has left the map.
bool IsoEngineViewToCell(const CKyPoint& point, CKyPoint& cell, CKyPoint* offset) {
    IsoEngineCall call;
    cell = CKyPoint();
    if (offset) *offset = CKyPoint();
    if (!call) return false;
    const CKyRect& r = call->view;
    if (point.x < r.x1 || point.x >= r.x2 || point.y < r.y1 || point.y >= r.y2) return false;
    const CKyPoint scroll = call->engine2d->GetViewPosition();
    const CKyPoint world(point.x - r.x1 + scroll.x, point.y - r.y1 + scroll.y);
    cell = IsoScreenToCell(world);
    if (offset) {
        const CKyPoint corner = IsoCellToScreen(cell);
        *offset = CKyPoint(world.x - corner.x, world.y - corner.y);
    }
    return IsoOnMap(*call.engine->GetImpl(), cell);
}

// Fills the point even when the answer is false. The answer concerns the corner of the tile's box
// alone, so a tile partly in view may still give false; the cell is not checked against the map.
bool IsoEngineCellToView(const CKyPoint& cell, CKyPoint& point) {
    IsoEngineCall call;
    if (!call) return false;
    const CKyRect& r = call->view;
    const CKyPoint corner = IsoCellToScreen(cell);
    const CKyPoint scroll = call->engine2d->GetViewPosition();
    point = CKyPoint(corner.x - scroll.x + r.x1, corner.y - scroll.y + r.y1);
    return point.x >= r.x1 && point.x < r.x2 && point.y >= r.y1 && point.y < r.y2;
}

bool IsoEngineAddScrollCallback(IIsoCBScroll* listener) {
    IsoEngineCall call;
    if (!call || !listener) return false;
    auto& list = call->listeners;
    // A second registration is refused, so a listener is told once for each move and one removal
    // is enough.
    if (std::find(list.begin(), list.end(), listener) != list.end()) return false;
    list.push_back(listener);
    return true;
}

bool IsoEngineRemoveScrollCallback(IIsoCBScroll* listener) {
    IsoEngineCall call;
    if (!call || !listener) return false;
    auto& list = call->listeners;
    auto it = std::find(list.begin(), list.end(), listener);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}
