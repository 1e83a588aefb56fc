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

} // namespace

CPathSearch::CPathSearch()
    : m_open(kSetBuckets, &m_alloc), m_closed(kSetBuckets, &m_alloc), m_queue(&m_alloc), m_nodes(&m_alloc) {}

CPathSearch::~CPathSearch() {
    Clear();
}

void CPathSearch::Clear() {
    for (CPathNode* node : m_nodes)
        KyAllocDelete(&m_alloc, node);
    // Fresh containers give their storage back as well.
    m_nodes = KyVector<CPathNode*>(&m_alloc);
    m_queue = KyVector<CPathNode*>(&m_alloc);
    m_open = NodeSet(kSetBuckets, &m_alloc);
    m_closed = NodeSet(kSetBuckets, &m_alloc);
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
    CPathNode* goalNode = NewNode(m_goal, 0.0f, nullptr);
    goalNode->parent = goalNode;
    m_open.try_emplace(m_goal, goalNode);
    Push(goalNode);
    while (!m_open.empty() && !m_queue.empty()) {
        CPathNode* node = Pop();
        m_open.erase(node->cell);
        if (node->cell == m_start) {
            if (!BuildRoute(route, view, node, keepStart, goalMustBePassable)) return false;
            m_foundCost = node->g;
            return true;
        }
        Expand(view, node);
        Close(node);
    }
    return false;
}

void CPathSearch::Expand(IPathFinder& view, CPathNode* node) {
    const CKyPoint c = node->cell;
    const CKyPoint p = node->parent->cell;
    for (const PathDirection& d : kPathDirections) {
        const CKyPoint n(c.x + d.dx, c.y + d.dy);
        if (n == p) continue; // never straight back
        const int32_t cost = PathCellCost(view, n);
        if (cost == 0 && n != m_start) continue;
        if (m_forbidDirectStep && c == m_goal && n == m_start) continue;
        const bool straight = 2 * c.x == p.x + n.x && 2 * c.y == p.y + n.y;
        const float turn = straight ? 0.0f : kStepSurcharge;
        // Summed at higher precision, rounded once.
        const auto g = static_cast<float>(static_cast<double>(node->g) + cost + static_cast<double>(turn) +
                                          static_cast<double>(d.surcharge));
        auto closed = m_closed.find(n);
        if (closed != m_closed.end()) {
            if (closed->second->g <= g) continue;
            // Reached more cheaply than when it was closed: reopened, unless it is open already.
        }
        // An open node keeps its cost, even when this chain is cheaper.
        if (m_open.contains(n)) continue;
        CPathNode* fresh = NewNode(n, g, node);
        m_open.try_emplace(n, fresh);
        Push(fresh);
    }
}

void CPathSearch::Close(CPathNode* node) {
    auto closed = m_closed.find(node->cell);
    if (closed == m_closed.end()) {
        m_closed.try_emplace(node->cell, node);
        return;
    }
    // The closed node keeps the lower cost; the node stays alive as the parent of what it opened.
    CPathNode* kept = closed->second;
    if (node->g < kept->g) {
        kept->f = node->f;
        kept->g = node->g;
        kept->parent = node->parent;
    }
}

CPathNode* CPathSearch::NewNode(const CKyPoint& cell, float g, CPathNode* parent) {
    // The slot first: a node is never made without an owner.
    m_nodes.push_back(nullptr);
    CPathNode* node = KyAllocNew<CPathNode>(&m_alloc);
    m_nodes.back() = node;
    node->cell = cell;
    node->g = g;
    node->f = Estimate(cell) + g;
    node->parent = parent;
    return node;
}

float CPathSearch::Estimate(const CKyPoint& cell) const {
    const int64_t dx = int64_t{cell.x} - m_start.x;
    const int64_t dy = int64_t{cell.y} - m_start.y;
    return FastSqrt(static_cast<float>(dx * dx + dy * dy));
}

void CPathSearch::Push(CPathNode* node) {
    if (m_queue.size() == m_queue.capacity())
        m_queue.reserve(m_queue.empty() ? kQueueReserve : m_queue.capacity() * 2);
    m_queue.push_back(node);
    // Up while strictly smaller than the parent: equal values stay below.
    size_t hole = m_queue.size() - 1;
    while (hole > 0) {
        const size_t parent = (hole - 1) / 2;
        if (!(node->f < m_queue[parent]->f)) break;
        m_queue[hole] = m_queue[parent];
        hole = parent;
    }
    m_queue[hole] = node;
}

CPathNode* CPathSearch::Pop() {
    CPathNode* top = m_queue[0];
    CPathNode* last = m_queue.back();
    m_queue.pop_back();
    const size_t len = m_queue.size();
    if (len == 0) return top;
    // The hole runs from the root down to a leaf, always taking the child of smaller f (the right
    // one when both are equal, the left one when it is alone) ...
    size_t hole = 0;
    size_t child = 0;
    while (child < (len - 1) / 2) {
        child = 2 * (child + 1);
        if (m_queue[child]->f > m_queue[child - 1]->f) --child;
        m_queue[hole] = m_queue[child];
        hole = child;
    }
    if ((len & 1) == 0 && child == (len - 2) / 2) {
        child = 2 * (child + 1);
        m_queue[hole] = m_queue[child - 1];
        hole = child - 1;
    }
    // ... then the former last element fills it and moves up while strictly smaller.
    while (hole > 0) {
        const size_t parent = (hole - 1) / 2;
        if (!(last->f < m_queue[parent]->f)) break;
        m_queue[hole] = m_queue[parent];
        hole = parent;
    }
    m_queue[hole] = last;
    return top;
}

bool CPathSearch::BuildRoute(KyList<CRoutePoint>& route, IPathFinder& view, const CPathNode* startNode,
                             bool keepStart, bool goalMustBePassable) const {
    // Every parent was made before its child, so a chain holds at most every node once.
    size_t left = m_nodes.size();
    for (const CPathNode* node = startNode;; node = node->parent) {
        if (left-- == 0) return false;
        route.push_back(CRoutePoint{node->cell, PathCellCost(view, node->cell)});
        if (node->parent == node) break;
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
