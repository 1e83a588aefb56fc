#pragma once
// Where the drifting clouds of the map view sit and how they move: the band of pixel offsets they
// cross, one record per cloud anchored on the map's anti-diagonals from the bottom corner, and one
// drift step. The random draws (offsets, speeds, re-entry heights) go through RandomModulo.
#include "KyBase/KyGeometry.h"

#include <cstdint>
#include <vector>

struct CloudBand {
    int32_t minX = 0;
    int32_t minY = 0;
    int32_t maxX = 0;
    int32_t maxY = 0;
};

struct CloudRecord {
    CKyPoint anchor;
    int32_t dx = 0;
    int32_t dy = 0;
    // Pixels a step, 1..5.
    int32_t speed = 1;
    uint8_t shown = 0;
    uint8_t shadow = 0;
};

// The band of a map of n x n cells: 64 (n + 12) pixels wide, 32 (n - 10) high, raised by 32 (n / 2).
CloudBand CloudBandFor(int32_t n);
// 10 t t clouds with t = n / 48 in single precision: 10 for n = 48, 90 for 144; 0 for n <= 0.
int32_t CloudCount(int32_t n);
// The clouds of a map of n x n cells, hidden, with random offsets inside the band and speeds.
std::vector<CloudRecord> BuildCloudRecords(int32_t n, const CloudBand& band);
// One step to the right; a cloud leaving the band (either side) re-enters at the other side at a
// random height.
void DriftCloud(CloudRecord& cloud, const CloudBand& band);
