#pragma once
// Builders for the dBASE table tests: raw table bytes written field by field (so a test can break
// any part of the header), and access to the outside Python readers and writers.
#include "PlatformDbf/KyDbfFile.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <ctime>
#include <vector>

namespace dbftest {

// A table written byte by byte. Rows are given as the record text after the deleted flag.
struct RawTable {
    uint8_t version = 0x03;
    uint8_t languageDriver = 0; // header byte 29: no code page declared
    std::vector<ky::DbfField> fields;
    struct Row {
        std::string text;
        bool deleted = false;
    };
    std::vector<Row> rows;
    bool endMarker = true;
    bool terminator = true;
    std::string headerPadding;     // bytes between the terminator and the first record
    std::optional<uint32_t> count; // header values that differ from the true ones
    std::optional<uint32_t> headerLength;
    std::optional<uint32_t> recordLength;

    // A row from one text per field, each blank-filled on the right to the field's width.
    RawTable& Add(const std::vector<std::string>& values, bool deleted = false);
    std::vector<uint8_t> Bytes() const;
    void Write(const std::string& path) const;
};

// The fields used by most tests: NAME C(10), CNT N(5), VAL N(8,2), FLAG L.
std::vector<ky::DbfField> SampleFields();

// The clock the kernel stamps a file's changes with.
timespec CoarseNow();

// How long before a read a file's last change must lie for the read to make a snapshot, for the
// guard's life.
class SnapshotSettle {
public:
    explicit SnapshotSettle(int64_t nanoseconds) : m_before(ky::DbfFile::SetSnapshotSettle(nanoseconds)) {}
    ~SnapshotSettle() { ky::DbfFile::SetSnapshotSettle(m_before); }
    SnapshotSettle(const SnapshotSettle&) = delete;
    SnapshotSettle& operator=(const SnapshotSettle&) = delete;

private:
    int64_t m_before;
};

// Waits until the stamping clock has moved `nanoseconds` past the file's last change (its change
// time), so that a read from then on begins that long after it.
void WaitPastChange(const std::string& path, int64_t nanoseconds);

} // namespace dbftest

namespace ky {
// Failure messages name the error code and its text.
inline void PrintTo(DbfError e, std::ostream* os) {
    *os << int(e) << " (" << DbfErrorText(e) << ")";
}
} // namespace ky
