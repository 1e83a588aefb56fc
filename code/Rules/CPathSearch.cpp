#include "Rules/CPathSearch.h"

#include "KyBase/FastSqrt.h"
#include "ScenLib/IPathFinder.h"

#include <algorithm>
#include <new>

namespace {

struct PathDirection {
    int32_t dx;
    int32_t dy;
    float surcharge;
};

// The neighbour order decides ties; it is part of what client and server agree on.
constexpr PathDirection kPathDirections[8] = {
    {0, 1, 0.0f},  {-1, 1, CPathSearch::kStepSurcharge}, {-1, 0, 0.0f}, {-1, -1, CPathSearch::kStepSurcharge},
    {0, -1, 0.0f}, {1, -1, CPathSearch::kStepSurcharge}, {1, 0, 0.0f},  {1, 1, CPathSearch::kStepSurcharge},
};

// A view that answers a negative cost breaks its contract; taken as impassable, so that every step
// costs at least 1 and no parent chain can close into a loop.
int32_t PathCellCost(IPathFinder& view, const CKyPoint& cell) {
    const int32_t cost = view.GetMoveCost(cell);
    return cost > 0 ? cost : 0;
}

// The window starts this far round its cells, and holds the start as well when their rectangle has
// at most kWindowCells cells; a side beyond kWindowSide is more than memory can hold.
constexpr int64_t kWindowMargin = 16;
constexpr int64_t kWindowCells = int64_t{1} << 18;
constexpr int64_t kWindowSide = int64_t{1} << 12;

} // namespace

CPathSearch::CPathSearch() : m_window(&m_alloc), m_queue(&m_alloc), m_nodes(&m_alloc) {}

CPathSearch::~CPathSearch() {
    Clear();
}

void CPathSearch::Clear() {
    m_openCount = 0;
    m_left = m_top = m_width = m_height = 0;
    // Fresh containers give their storage back as well.
    m_nodes = KyVector<CPathNode>(&m_alloc);
    m_queue = KyVector<QueueEntry>(&m_alloc);
    m_window = KyVector<CellSlot>(&m_alloc);
}

bool CPathSearch::FindPath(KyList<CRoutePoint>& route, IPathFinder& view, const CKyPoint& start,
                           const CKyPoint& goal, bool keepStart, bool goalMustBePassable,
                           bool forbidDirectStep) {
    route.clear();
    m_start = start;
    m_goal = goal;
    m_forbidDirectStep = forbidDirectStep;
    m_foundCost = 0.0f;
    if (start == goal) return false;
    if (goalMustBePassable && PathCellCost(view, goal) == 0) return false;
    bool found = false;
    try {
        found = Search(route, view, keepStart, goalMustBePassable);
    } catch (const std::bad_alloc&) {
        found = false;
    } catch (...) {
        route.clear();
        m_foundCost = 0.0f;
        Clear();
        throw;
    }
    if (!found) {
        route.clear();
        m_foundCost = 0.0f;
    }
    Clear();
    return found;
}

bool CPathSearch::Search(KyList<CRoutePoint>& route, IPathFinder& view, bool keepStart,
                         bool goalMustBePassable) {
    m_queue.reserve(kQueueReserve);
    m_nodes.reserve(kNodeReserve);
    OpenWindow();
    const uint32_t goalNode = NewNode(m_goal, 0.0f, 0);
    HoldSlot(m_goal).state |= 1u;
    m_openCount = 1;
    Push(Estimate(m_goal), goalNode);
    while (m_openCount > 0 && !m_queue.empty()) {
        const uint32_t index = Pop();
        const CPathNode& node = m_nodes[index];
        // A node's cell lies in the window: it was held when the node was made.
        SlotOf(node.cell)->state &= ~1u;
        --m_openCount;
        if (node.cell == m_start) {
            if (!BuildRoute(route, view, index, keepStart, goalMustBePassable)) return false;
            m_foundCost = node.g;
            return true;
        }
        Expand(view, index);
        Close(index);
    }
    return false;
}

void CPathSearch::Expand(IPathFinder& view, uint32_t index) {
    // Copied: the nodes made below may move the node array.
    const CKyPoint c = m_nodes[index].cell;
    const CKyPoint p = m_nodes[m_nodes[index].parent].cell;
    const auto base = static_cast<double>(m_nodes[index].g);
    // The step that continues the one from the parent straight on; the goal's node, its own
    // parent, has none, and the step back to the parent is the opposite one.
    const int32_t aheadX = c.x - p.x, aheadY = c.y - p.y;
    const CKyPoint start = m_start;
    const bool besideStart = m_forbidDirectStep && c == m_goal;
    // Away from the window's edges the neighbours' slots lie at fixed offsets from the node's own
    // (and the window cannot grow while they are expanded: only a cell outside it makes it grow).
    CellSlot* centre = SlotOf(c);
    const int64_t width = m_width;
    const int64_t cx = c.x - m_left, cy = c.y - m_top;
    const bool inner = cx > 0 && cy > 0 && cx + 1 < width && cy + 1 < m_height;
    // Called with each direction in turn, so that a direction's offsets and surcharge are constants.
    auto step = [&](const PathDirection& d) {
        if (d.dx == -aheadX && d.dy == -aheadY) return; // never straight back
        const CKyPoint n(c.x + d.dx, c.y + d.dy);
        CellSlot* slot = inner ? centre + (d.dy * width + d.dx) : SlotOf(n);
        const int32_t cost = CostOf(view, n, slot);
        if (cost == 0 && n != start) return;
        if (besideStart && n == start) return;
        const float turn = d.dx == aheadX && d.dy == aheadY ? 0.0f : kStepSurcharge;
        // Summed at higher precision, rounded once.
        const auto g =
            static_cast<float>(base + cost + static_cast<double>(turn) + static_cast<double>(d.surcharge));
        if (slot) {
            // Reached more cheaply than when it was closed: reopened, unless it is open already.
            if (slot->state > 1u && slot->closedG <= g) return;
            // An open node keeps its cost, even when this chain is cheaper.
            if (slot->state & 1u) return;
        }
        const uint32_t fresh = NewNode(n, g, index);
        (slot ? *slot : HoldSlot(n)).state |= 1u;
        ++m_openCount;
        Push(Estimate(n) + g, fresh);
    };
    step(kPathDirections[0]);
    step(kPathDirections[1]);
    step(kPathDirections[2]);
    step(kPathDirections[3]);
    step(kPathDirections[4]);
    step(kPathDirections[5]);
    step(kPathDirections[6]);
    step(kPathDirections[7]);
}

void CPathSearch::Close(uint32_t index) {
    const CPathNode& node = m_nodes[index];
    CellSlot& slot = HoldSlot(node.cell);
    if (slot.state <= 1u) {
        slot.state |= 2 * (index + 1);
        slot.closedG = node.g;
        return;
    }
    // The closed node keeps the lower cost; the node stays alive as the parent of what it opened.
    CPathNode& kept = m_nodes[slot.state / 2 - 1];
    if (node.g < kept.g) {
        kept.g = node.g;
        kept.parent = node.parent;
        slot.closedG = node.g;
    }
}

int32_t CPathSearch::CostOf(IPathFinder& view, const CKyPoint& cell, CellSlot* slot) {
    if (!slot) return PathCellCost(view, cell);
    if (slot->cost < 0) slot->cost = PathCellCost(view, cell);
    return slot->cost;
}

void CPathSearch::OpenWindow() {
    const int64_t x0 = std::min(m_start.x, m_goal.x), x1 = std::max(m_start.x, m_goal.x);
    const int64_t y0 = std::min(m_start.y, m_goal.y), y1 = std::max(m_start.y, m_goal.y);
    const bool nearStart = (x1 - x0 + 1) * (y1 - y0 + 1) <= kWindowCells;
    m_left = (nearStart ? x0 : m_goal.x) - kWindowMargin;
    m_top = (nearStart ? y0 : m_goal.y) - kWindowMargin;
    m_width = (nearStart ? x1 - x0 : 0) + 2 * kWindowMargin + 1;
    m_height = (nearStart ? y1 - y0 : 0) + 2 * kWindowMargin + 1;
    m_window.assign(static_cast<size_t>(m_width * m_height), CellSlot());
}

CPathSearch::CellSlot* CPathSearch::SlotOf(const CKyPoint& cell) {
    const int64_t x = cell.x - m_left, y = cell.y - m_top;
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return nullptr;
    return &m_window[static_cast<size_t>(y * m_width + x)];
}

CPathSearch::CellSlot& CPathSearch::HoldSlot(const CKyPoint& cell) {
    if (CellSlot* slot = SlotOf(cell)) return *slot;
    GrowWindow(cell);
    return *SlotOf(cell);
}

void CPathSearch::GrowWindow(const CKyPoint& cell) {
    // At least doubled on the side that grows, so that growing costs little in all.
    int64_t left = m_left, top = m_top, right = m_left + m_width, bottom = m_top + m_height;
    if (cell.x < left) left = std::min<int64_t>(cell.x, left - m_width);
    if (cell.x >= right) right = std::max<int64_t>(int64_t{cell.x} + 1, right + m_width);
    if (cell.y < top) top = std::min<int64_t>(cell.y, top - m_height);
    if (cell.y >= bottom) bottom = std::max<int64_t>(int64_t{cell.y} + 1, bottom + m_height);
    const int64_t width = right - left, height = bottom - top;
    if (width > kWindowSide || height > kWindowSide) throw std::bad_alloc();
    KyVector<CellSlot> grown(static_cast<size_t>(width * height), &m_alloc);
    for (int64_t y = 0; y < m_height; ++y)
        std::copy_n(m_window.begin() + y * m_width, m_width,
                    grown.begin() + ((y + m_top - top) * width + m_left - left));
    m_window = std::move(grown);
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
}

uint32_t CPathSearch::NewNode(const CKyPoint& cell, float g, uint32_t parent) {
    // A cell's slot keeps the index in 31 bits.
    const size_t index = m_nodes.size();
    if (index >= 0x7FFFFFFFu) throw std::bad_alloc();
    m_nodes.push_back(CPathNode{g, cell, parent});
    return static_cast<uint32_t>(index);
}

float CPathSearch::Estimate(const CKyPoint& cell) const {
    const int64_t dx = int64_t{cell.x} - m_start.x;
    const int64_t dy = int64_t{cell.y} - m_start.y;
    return FastSqrt(static_cast<float>(dx * dx + dy * dy));
}

void CPathSearch::Push(float f, uint32_t index) {
    if (m_queue.size() == m_queue.capacity())
        m_queue.reserve(m_queue.empty() ? kQueueReserve : m_queue.capacity() * 2);
    m_queue.push_back(QueueEntry{f, index});
    QueueEntry* queue = m_queue.data();
    const QueueEntry entry = queue[m_queue.size() - 1];
    // Up while strictly smaller than the parent: equal values stay below.
    size_t hole = m_queue.size() - 1;
    while (hole > 0) {
        const size_t parent = (hole - 1) / 2;
        if (!(entry.f < queue[parent].f)) break;
        queue[hole] = queue[parent];
        hole = parent;
    }
    queue[hole] = entry;
}

uint32_t CPathSearch::Pop() {
    QueueEntry* queue = m_queue.data();
    const uint32_t top = queue[0].node;
    const QueueEntry last = m_queue.back();
    m_queue.pop_back();
    const size_t len = m_queue.size();
    if (len == 0) return top;
    // The hole runs from the root down to a leaf, always taking the child of smaller f (the right
    // one when both are equal, the left one when it is alone) ...
    size_t hole = 0;
    size_t child = 0;
    while (child < (len - 1) / 2) {
        child = 2 * (child + 1);
        // Without a branch: equal values are common, and the choice between them is unpredictable.
        child -= static_cast<size_t>(queue[child].f > queue[child - 1].f);
        queue[hole] = queue[child];
        hole = child;
    }
    if ((len & 1) == 0 && child == (len - 2) / 2) {
        child = 2 * (child + 1);
        queue[hole] = queue[child - 1];
        hole = child - 1;
    }
    // ... then the former last element fills it and moves up while strictly smaller.
    while (hole > 0) {
        const size_t parent = (hole - 1) / 2;
        if (!(last.f < queue[parent].f)) break;
        queue[hole] = queue[parent];
        hole = parent;
    }
    queue[hole] = last;
    return top;
}

bool CPathSearch::BuildRoute(KyList<CRoutePoint>& route, IPathFinder& view, uint32_t startNode,
                             bool keepStart, bool goalMustBePassable) const {
    // Every parent was made before its child, so a chain holds at most every node once.
    size_t left = m_nodes.size();
    for (uint32_t index = startNode;; index = m_nodes[index].parent) {
        if (left-- == 0) return false;
        const CPathNode& node = m_nodes[index];
        route.push_back(CRoutePoint{node.cell, PathCellCost(view, node.cell)});
        if (node.parent == index) break;
    }
    if (!keepStart) route.pop_front();
    int64_t sum = 0;
    for (CRoutePoint& point : route) {
        sum = std::min<int64_t>(sum + point.cost, INT32_MAX);
        point.cost = static_cast<int32_t>(sum);
    }
    if (!goalMustBePassable && !route.empty()) route.pop_back();
    return true;
}
