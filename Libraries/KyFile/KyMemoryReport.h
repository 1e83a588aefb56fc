#pragma once
// The memory report: a dump of the process heap and of every memory pool into a log (the general
// log "Kelvorn.log"), triggered by a key command of the application shell. On Linux the system
// heap is glibc's malloc, reported as one heap from its own statistics; the pools are the
// PoolHeap pools of the process, read from their own statistics.
#include "KyBase/KyVector.h"
#include "KyBase/PoolHeap.h"

#include <cstdint>

class CLogFile;

// One line of the heap walk.
struct KyHeapReportLine {
    bool isDefault = false; // the process's default heap
    uint32_t handle = 0;
    uint64_t bytes = 0;  // bytes in busy blocks, overhead included
    uint32_t blocks = 0; // busy blocks, when the heap reports them (glibc does not: 0)
};

// The heaps of the process as the system reports them.
void GetHeapReportLines(KyVector<KyHeapReportLine>& heaps);

// Writes the report from the given heaps and pools.
void WriteMemoryReport(CLogFile& log, const KyVector<KyHeapReportLine>& heaps,
                       const KyVector<PoolHeapStats>& pools);
// Writes the report of this process.
void WriteMemoryReport(CLogFile& log);
inline void WriteMemoryLog(CLogFile& log) {
    WriteMemoryReport(log);
}
