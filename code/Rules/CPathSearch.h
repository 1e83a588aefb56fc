#pragma once
// The path search: the cheapest chain of 8-connected cells between a start and a goal over a
// movement-cost view, found by an A* search that grows from the goal towards the start, so that
// the parent links from the start's node give the route in walking order. Client and server must
// find the same routes, so the search's rules are fixed: every step pays a turn penalty unless it
// continues its predecessor straight on (the goal's node is its own parent, so the first step
// always pays it), a diagonal step pays a surcharge, an open node's cost is never lowered, and ties
// fall by the queue's heap order and the fixed neighbour order.
#include "KyBase/KyGeometry.h"
#include "KyBase/KyList.h"
#include "KyBase/KyVector.h"
#include "ScenLib/CRoutePoint.h"
#include "Rules/PathNodePool.h"

#include <cstdint>

class IPathFinder;

// One node of a search, known by its index among the search's nodes. Its f (g plus the estimate of
// the cell's distance to the start) is needed only while it waits in the queue, which carries it.
struct CPathNode {
    float g = 0.0f; // the cost of the chain from the goal up to and including this cell
    CKyPoint cell;
    uint32_t parent = 0; // one cell closer to the goal; the goal's node (index 0) is its own parent
};

class CPathSearch {
public:
    // The diagonal surcharge and the turn penalty (bit pattern 0x3ED41206).
    static constexpr float kStepSurcharge = 0.4142f;
    static constexpr uint32_t kQueueReserve = 2048;

    CPathSearch();
    ~CPathSearch();
    CPathSearch(const CPathSearch&) = delete;
    CPathSearch& operator=(const CPathSearch&) = delete;

    // Empties `route`, then searches from `goal` towards `start`; true with the route from start to
    // goal, each point with its running cost. `keepStart` false takes the start off the front;
    // `goalMustBePassable` false lets the goal be impassable (a stack, a city) and takes it off the
    // end, so that the route ends beside it, while true fails at once on an impassable goal;
    // `forbidDirectStep` forbids the goal's step straight onto the start. The start cell is always
    // enterable, at cost 0 when the view calls it impassable. Every failure, a pool out of memory
    // among them, is false with an empty route; the search is cleared either way.
    bool FindPath(KyList<CRoutePoint>& route, IPathFinder& view, const CKyPoint& start, const CKyPoint& goal,
                  bool keepStart, bool goalMustBePassable, bool forbidDirectStep);
    // Gives every node back to the pool and empties the sets and the queue, keeping no pool block.
    void Clear();

    // What the route found by the last search cost the search: cell costs, diagonal surcharges and
    // turn penalties from the goal to the start; 0 after a failure.
    float GetFoundCost() const { return m_foundCost; }

private:
    // One cell of the window the search keeps over the cells it reaches: the cell's cost, asked of
    // the view once, whether an open node holds it, and its closed node. The open and closed sets
    // are these slots; a cell outside the window is in neither. Slots and queue entries are kept
    // small: the search's time goes to reading them.
    struct CellSlot {
        int32_t cost = -1;    // not asked yet
        uint32_t state = 0;   // bit 0: open; above it 1 + the index of the closed node, 0 for none
        float closedG = 0.0f; // the closed node's g, read without following it
    };
    // A queue entry carries the node's f, so that the heap compares without following the node.
    struct QueueEntry {
        float f = 0.0f;
        uint32_t node = 0; // its index
    };
    // Room for this many nodes is made at once at the start of a search.
    static constexpr size_t kNodeReserve = 1024;

    bool Search(KyList<CRoutePoint>& route, IPathFinder& view, bool keepStart, bool goalMustBePassable);
    void Expand(IPathFinder& view, uint32_t index);
    void Close(uint32_t index);
    // A node owned by the search until it is cleared; answers its index.
    uint32_t NewNode(const CKyPoint& cell, float g, uint32_t parent);
    float Estimate(const CKyPoint& cell) const;
    void Push(float f, uint32_t index);
    // The index of the node taken off the queue.
    uint32_t Pop();
    bool BuildRoute(KyList<CRoutePoint>& route, IPathFinder& view, uint32_t startNode, bool keepStart,
                    bool goalMustBePassable) const;
    // The window starts round the goal, and the start when it lies near, and grows when a node is
    // made outside it: nodes are made only beside others, so it grows with the part of the map the
    // search reaches, whatever the map's size (the view alone knows it).
    void OpenWindow();
    // Null outside the window.
    CellSlot* SlotOf(const CKyPoint& cell);
    // Grows the window to hold the cell when it lies outside.
    CellSlot& HoldSlot(const CKyPoint& cell);
    void GrowWindow(const CKyPoint& cell);
    // The view's cost, asked once for a cell of the window.
    int32_t CostOf(IPathFinder& view, const CKyPoint& cell, CellSlot* slot);

    CPathPoolAllocator m_alloc;
    CKyPoint m_start;
    CKyPoint m_goal;
    bool m_forbidDirectStep = false;
    // The window: its upper left cell, its size and its slots row by row.
    int64_t m_left = 0;
    int64_t m_top = 0;
    int64_t m_width = 0;
    int64_t m_height = 0;
    KyVector<CellSlot> m_window;
    size_t m_openCount = 0;
    // A binary heap on f, smallest at the root.
    KyVector<QueueEntry> m_queue;
    // Every node made by the search, in or out of the sets: a node that left them may still be the
    // parent of others.
    KyVector<CPathNode> m_nodes;
    float m_foundCost = 0.0f;
};
