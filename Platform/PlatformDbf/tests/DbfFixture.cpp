/*
 * Builds dBASE table images in memory from a field list and rows, and writes them out for the
 * tests. Rows are gathered first as fixed-width text, then the header, descriptors and records are
 * laid out in one pass, with lengths and count worked out from the contents unless a test
 * overrides them. A wait on the coarse clock lets a test put a known span between a file's last
 * change and a read.
 */
#include "DbfFixture.h"

#include "TestSupport/KyTestSupport.h"

#include <stdexcept>
#include <thread>

#include <sys/stat.h>

namespace dbftest {

// The fields must be set before the first row, since their widths shape the text. Missing values
// become blanks, and values beyond the last field are ignored.
RawTable& RawTable::Add(const std::vector<std::string>& values, bool deleted) {
    std::string text;
    for (size_t i = 0; i < fields.size(); ++i) {
        std::string v = i < values.size() ? values[i] : std::string();
        if (v.size() > size_t(fields[i].width)) throw std::logic_error("value wider than its field");
        v.resize(size_t(fields[i].width), ' ');
        text += v;
    }
    rows.push_back({text, deleted});
    return *this;
}

std::vector<uint8_t> RawTable::Bytes() const {
    std::vector<uint8_t> out;
    auto put16 = [&](uint32_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    // Starts at 1 for the deleted flag: the sample fields give 1 + 10 + 5 + 8 + 1 = 25.
    uint32_t trueRecordLength = 1;
    for (const auto& f : fields)
        trueRecordLength += uint32_t(f.width);
    const uint32_t trueHeaderLength =
        uint32_t(32 + 32 * fields.size() + (terminator ? 1 : 0) + headerPadding.size());
    out.push_back(version);
    out.push_back(124); // 2024-05-17
    out.push_back(5);
    out.push_back(17);
    put32(count.value_or(uint32_t(rows.size())));
    put16(headerLength.value_or(trueHeaderLength));
    put16(recordLength.value_or(trueRecordLength));
    out.resize(32, 0);
    out[29] = languageDriver;
    for (const auto& f : fields) {
        size_t start = out.size();
        out.insert(out.end(), f.name.begin(), f.name.end());
        // Zero-fills the name to eleven bytes; a name of eleven leaves no zero after it.
        out.resize(start + 11, 0);
        out.push_back(uint8_t(f.type));
        out.resize(start + 16, 0);
        out.push_back(uint8_t(f.width));
        out.push_back(uint8_t(f.decimals));
        out.resize(start + 32, 0);
    }
    if (terminator) out.push_back(0x0D);
    out.insert(out.end(), headerPadding.begin(), headerPadding.end());
    for (const auto& r : rows) {
        out.push_back(r.deleted ? '*' : ' ');
        out.insert(out.end(), r.text.begin(), r.text.end());
    }
    if (endMarker) out.push_back(0x1A);
    return out;
}

void RawTable::Write(const std::string& path) const {
    kytest::WriteBytes(path, Bytes());
}

std::vector<ky::DbfField> SampleFields() {
    return {{"NAME", 'C', 10, 0}, {"CNT", 'N', 5, 0}, {"VAL", 'N', 8, 2}, {"FLAG", 'L', 1, 0}};
}

timespec CoarseNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

void WaitPastChange(const std::string& path, int64_t nanoseconds) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) throw std::runtime_error("no file to wait on: " + path);
    const int64_t past = int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec + nanoseconds;
    // Waits on equality too, so the clock ends strictly past the mark.
    for (timespec now = CoarseNow(); int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec <= past;
         now = CoarseNow())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace dbftest
