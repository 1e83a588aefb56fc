/*
 * Writes a small set of video files, some of them derived from others. SampleVideoWrite turns a
 * clip description into a spec for the video writer, with a callback that draws the frames.
 * WriteSampleVideos depends on order: the sample clip must be on disk before its bytes are read
 * back and halved, and the packed clip is encoded to a temporary file before its bytes become a
 * record. The first failure ends the work, leaving the files already written.
 */
#include "SampleData/SampleImgs/SampleVideo.h"

#include "KyPack/CNamedRecordDb.h"
#include "PlatformVideo/KyVideoWriter.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

namespace {

// The draw callback holds `info` by reference, so the spec must not outlive this call. `info.file`
// is not used: the caller chooses the path.
bool SampleVideoWrite(const std::string& path, const SampleClipInfo& info, bool sound, std::string& error) {
    ky::VideoClipSpec spec;
    spec.width = info.width;
    spec.height = info.height;
    spec.frames = info.frames;
    spec.rateNumerator = info.rate;
    spec.rateDenominator = 1;
    spec.draw = [&](int32_t i, uint8_t* bgr, int32_t pitch) {
        ky::DrawNumberedFrame(i, info.width, info.height, bgr, pitch);
    };
    if (sound) {
        // The sound lasts as long as the pictures: 20 frames at 10 a second give 2 * soundRate
        // sound frames. The product is 64-bit and comes before the division, so no fraction of a
        // second is lost early. Each sound frame is two samples, left then right.
        const int64_t frames = int64_t(spec.soundRate) * info.frames / info.rate;
        spec.sound.reserve(size_t(frames) * 2);
        for (int64_t i = 0; i < frames; ++i) {
            spec.sound.push_back(kSampleClipLeft);
            spec.sound.push_back(kSampleClipRight);
        }
    }
    return ky::WriteVideoClip(path, spec, error);
}

// A file that cannot be opened gives an empty vector, which the callers treat as failure.
std::vector<uint8_t> SampleVideoRead(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool SampleVideoWriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

} // namespace

bool WriteSampleVideos(const std::string& videoDir, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(videoDir, ec);
    const std::string sample = videoDir + "/" + kSampleClip.file;
    if (!SampleVideoWrite(sample, kSampleClip, true, error) ||
        !SampleVideoWrite(videoDir + "/" + kSampleOneFrameClip.file, kSampleOneFrameClip, false, error))
        return false;
    // Read back from disk, so the truncated clip is an exact prefix of the finished file, its size
    // halved and rounded down.
    const std::vector<uint8_t> whole = SampleVideoRead(sample);
    if (whole.empty() || !SampleVideoWriteBytes(videoDir + "/" + kSampleTruncatedClip,
                                                std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2))) {
        error = videoDir + ": the truncated clip cannot be written";
        return false;
    }
    // The packed clip: written apart, then stored as the pack's record.
    const std::string loose = videoDir + "/transit.tmp";
    const std::string pack = videoDir + "/" + kSamplePackedClip.file;
    // The description's `file` names the pack here, so the clip itself goes to the temporary path.
    if (!SampleVideoWrite(loose, kSamplePackedClip, false, error)) return false;
    const std::vector<uint8_t> clip = SampleVideoRead(loose);
    std::filesystem::remove(loose, ec);
    // The clip's bytes are in memory by now, so the temporary file can go; a pack from an earlier
    // run is removed before it is created anew.
    std::filesystem::remove(pack, ec);
    if (clip.empty() || !CNamedRecordDb::Create(pack.c_str())) {
        error = "cannot create " + pack;
        return false;
    }
    std::unique_ptr<CNamedRecordDb> db(CNamedRecordDb::Open(pack.c_str()));
    if (!db || !db->AddRecord(kSamplePackedClipRecord, clip.data(), uint32_t(clip.size()))) {
        error = "cannot write the record " + std::string(kSamplePackedClipRecord) + " of " + pack;
        return false;
    }
    return true;
}
