/*
 * Computes the clouds' band, number, starting places and drift from the map side n.
 * BuildCloudRecords needs the band from CloudBandFor, and DriftCloud must get the same band at
 * each step, since it decides where a cloud re-enters.
 */
#include "ImgLib/Iso/MapCloudLayout.h"

#include "KyBase/KyRandom.h"

namespace {

// A draw in [low, low + span); low alone for an empty span.
int32_t DrawIn(int32_t low, int32_t span) {
    return low + (span > 0 ? static_cast<int32_t>(RandomModulo(static_cast<uint32_t>(span))) : 0);
}

constexpr uint32_t kCloudSpeeds = 5;

} // namespace

CloudBand CloudBandFor(int32_t n) {
    const int32_t height = 32 * (n - 10);
    const int32_t width = 64 * (n + 12);
    CloudBand band;
    // For n = 48 the band is 3840 x 1216: x runs from -1920 to 1920 and y from -608 - 768 = -1376
    // to -160.
    band.minX = width / -2;
    band.maxX = band.minX + width;
    band.minY = height / -2 - 32 * (n / 2);
    band.maxY = height / -2 + height - 32 * (n / 2);
    return band;
}

int32_t CloudCount(int32_t n) {
    if (n <= 0) return 0;
    // Single precision on purpose: 144 / 48 rounds so that the count is 90.
    const float t = static_cast<float>(n) * 0.020833334f;
    return static_cast<int32_t>(10.0f * t * t);
}

std::vector<CloudRecord> BuildCloudRecords(int32_t n, const CloudBand& band) {
    std::vector<CloudRecord> clouds;
    const int32_t count = CloudCount(n);
    clouds.reserve(static_cast<size_t>(count));
    CKyPoint anchor(n - 1, n - 1);
    for (int32_t i = 0; i < count; ++i) {
        CloudRecord cloud;
        cloud.anchor = anchor;
        cloud.dx = DrawIn(band.minX, band.maxX - band.minX);
        cloud.dy = DrawIn(band.minY, band.maxY - band.minY);
        cloud.speed = static_cast<int32_t>(RandomModulo(kCloudSpeeds)) + 1;
        clouds.push_back(cloud);
        ++anchor.x;
        --anchor.y;
        // Past the right edge the next anti-diagonal starts in the last row: for n = 48, (47, 47)
        // is followed by (46, 47), (47, 46), (45, 47).
        if (anchor.x >= n) anchor = CKyPoint(anchor.y, n - 1);
    }
    return clouds;
}

void DriftCloud(CloudRecord& cloud, const CloudBand& band) {
    cloud.dx += cloud.speed;
    if (cloud.dx < band.minX) {
        // maxX is exclusive, hence the - 1.
        cloud.dx = band.maxX - 1;
        cloud.dy = DrawIn(band.minY, band.maxY - band.minY);
    }
    if (cloud.dx >= band.maxX) {
        cloud.dx = band.minX;
        cloud.dy = DrawIn(band.minY, band.maxY - band.minY);
    }
}
