/*
 * Turns heap and pool statistics into a text report in a log. The short form of the report gathers
 * the figures of this process and hands them to the long form, which only formats what it is
 * given. Byte counts stay 64-bit until they are printed.
 */
#include "KyFile/KyMemoryReport.h"

#include "KyFile/CLogFile.h"

#include <algorithm>
#include <malloc.h>

namespace {

// Kilobytes as the report's 32-bit fields hold them.
unsigned Kilobytes(uint64_t bytes) {
    // Rounds down, so 1536 bytes give 1, and stops at the largest 32-bit value instead of
    // wrapping.
    return static_cast<unsigned>(std::min<uint64_t>(bytes >> 10, UINT32_MAX));
}

unsigned Clamp32(uint64_t value) {
    return static_cast<unsigned>(std::min<uint64_t>(value, UINT32_MAX));
}

} // namespace

void GetHeapReportLines(KyVector<KyHeapReportLine>& heaps) {
    heaps.clear();
    // glibc sums every arena into one figure; busy blocks are not counted by it.
    const struct mallinfo2 info = mallinfo2();
    KyHeapReportLine line;
    line.isDefault = true;
    // Large blocks that glibc maps directly are counted in hblkhd and not in uordblks, so both are
    // added.
    line.bytes = uint64_t{info.uordblks} + info.hblkhd;
    heaps.push_back(line);
}

void WriteMemoryReport(CLogFile& log, const KyVector<KyHeapReportLine>& heaps,
                       const KyVector<PoolHeapStats>& pools) {
    log.Write("\n---- Start of memory log ----\n");
    log.Write("Heap Walk...");
    uint64_t heapTotal = 0;
    for (const KyHeapReportLine& h : heaps) {
        log.WriteFormat("%sHeap handle: 0x%07X size: %5uk alloc: %8u", h.isDefault ? "*" : " ", h.handle,
                        Kilobytes(h.bytes), h.blocks);
        // Adding bytes and rounding once keeps the total exact: two heaps of 1536 bytes print 1k
        // each but total 3k.
        heapTotal += h.bytes;
    }
    log.WriteFormat("Total: %uk\n", Kilobytes(heapTotal));
    log.Write("Pool list...");
    uint64_t poolTotal = 0;
    for (const PoolHeapStats& p : pools) {
        log.WriteFormat("%sPool handle: 0x%07X size: %5uk used: %8u alloc: %8u page: %2uk",
                        p.isDefault ? "*" : " ", p.handle, Kilobytes(p.size), Clamp32(p.used), p.allocs,
                        Kilobytes(uint64_t{p.pageSize} + 1));
        // The pool total adds used bytes, not the sizes printed on each line.
        poolTotal += p.used;
    }
    log.WriteFormat("Total: %uk\n", Kilobytes(poolTotal));
    log.Write("\n---- End of memory log ----\n");
}

void WriteMemoryReport(CLogFile& log) {
    // A log that is off costs no heap or pool walk.
    if (!log.IsOn()) return;
    KyVector<KyHeapReportLine> heaps;
    KyVector<PoolHeapStats> pools;
    GetHeapReportLines(heaps);
    PoolHeap::ListPools(pools);
    WriteMemoryReport(log, heaps, pools);
}
