/*
 * Writes and reads the field types that messages share, with one function for both directions: the
 * stream's mode decides whether the value is sent or replaced. Counted containers all go through
 * StreamCounted, and counts and lengths from the wire are compared with the bytes left before
 * memory is taken for them. Each encoder answers false on failure, and a failed read can leave its
 * value partly replaced, so the caller must drop the whole message.
 */
#include "Protocol/ProtocolFields.h"

#include "BattleRecord/CBattleState.h"

#include <cstring>
#include <vector>

// A position at or past the end gives 0, never a negative number.
int32_t NetStreamBytesLeft(const CKyStream& stream) {
    if (!stream.IsReading()) return 0;
    int32_t left = stream.GetSize() - stream.GetPosition();
    return left > 0 ? left : 0;
}

bool NetCountFits(const CKyStream& stream, int32_t count, int32_t elementSize) {
    if (count < 0) return false;
    // The product is taken in 64 bits: a count of 1073741824 with 4-byte elements is 4294967296,
    // which would wrap to 0 in 32 bits and pass.
    return int64_t(count) * elementSize <= NetStreamBytesLeft(stream);
}

bool NetStreamId(CKyStream& stream, CNorvastID& id) {
    uint32_t raw = id.GetRaw();
    if (!NetStreamU32(stream, raw)) return false;
    // The id is replaced only after a successful read, so a failure leaves the old one.
    if (stream.IsReading()) id = CNorvastID::FromRaw(raw);
    return true;
}

bool NetStreamBool(CKyStream& stream, bool& value) {
    uint8_t byte = value ? 1 : 0;
    if (!NetStreamU8(stream, byte)) return false;
    if (stream.IsReading()) value = byte != 0;
    return true;
}

namespace {

// Writes a container's count and elements in its own order, or reads the count, checks it against
// the bytes left, and hands each element read to `keep`.
template <class Container, class Element, int32_t WireSize = 4, class StreamOne, class Keep>
bool StreamCounted(CKyStream& stream, Container& items, StreamOne streamOne, Keep keep) {
    // When reading, this starting value is overwritten by the count from the wire.
    int32_t count = int32_t(items.size());
    if (!NetStreamI32(stream, count)) return false;
    if (!stream.IsReading()) {
        for (const Element& item : items) {
            // The element functions take a changeable reference, while the container's elements
            // are const here, so a copy is streamed.
            Element copy = item;
            if (!streamOne(stream, copy)) return false;
        }
        return true;
    }
    // Cleared before the count is judged, so a refused count leaves an empty container and not the
    // old contents.
    items.clear();
    if (!NetCountFits(stream, count, WireSize)) return false;
    for (int32_t i = 0; i < count; ++i) {
        Element item{};
        // A failure here keeps the elements read so far in the container.
        if (!streamOne(stream, item)) return false;
        keep(items, item);
    }
    return true;
}

} // namespace

bool NetStreamIdSet(CKyStream& stream, KySet<CNorvastID>& ids) {
    return StreamCounted<KySet<CNorvastID>, CNorvastID>(
        stream, ids, NetStreamId, [](KySet<CNorvastID>& set, const CNorvastID& id) { set.insert(id); });
}

bool NetStreamPoint(CKyStream& stream, CKyPoint& point) {
    return NetStreamI32(stream, point.x) && NetStreamI32(stream, point.y);
}

bool NetStreamRect(CKyStream& stream, CKyRect& rect) {
    return NetStreamI32(stream, rect.x1) && NetStreamI32(stream, rect.y1) && NetStreamI32(stream, rect.x2) &&
           NetStreamI32(stream, rect.y2);
}

bool NetStreamPointList(CKyStream& stream, KyVector<CKyPoint>& points) {
    // A point takes 8 bytes rather than the default 4: with 20 bytes left a count of 3 is refused,
    // as it needs 24.
    return StreamCounted<KyVector<CKyPoint>, CKyPoint, 8>(
        stream, points, NetStreamPoint,
        [](KyVector<CKyPoint>& list, const CKyPoint& p) { list.push_back(p); });
}

bool NetStreamBattleState(CKyStream& stream, CBattleState& battle) {
    uint8_t image[CBattleState::kRecordSize];
    if (!stream.IsReading()) {
        battle.WriteImage(image);
        return NetStreamBytes(stream, image, int32_t(sizeof image));
    }
    // The record sees the image only once all its bytes have arrived, and may still refuse it.
    return NetStreamBytes(stream, image, int32_t(sizeof image)) && battle.ReadImage(image, sizeof image);
}

bool NetStreamIntSet(CKyStream& stream, KySet<int32_t>& values) {
    return StreamCounted<KySet<int32_t>, int32_t>(stream, values, NetStreamI32,
                                                  [](KySet<int32_t>& set, int32_t v) { set.insert(v); });
}

bool NetStreamIdList(CKyStream& stream, KyVector<CNorvastID>& ids) {
    return StreamCounted<KyVector<CNorvastID>, CNorvastID>(
        stream, ids, NetStreamId,
        [](KyVector<CNorvastID>& list, const CNorvastID& id) { list.push_back(id); });
}

bool NetStreamIntList(CKyStream& stream, KyVector<int32_t>& values) {
    return StreamCounted<KyVector<int32_t>, int32_t>(
        stream, values, NetStreamI32, [](KyVector<int32_t>& list, int32_t v) { list.push_back(v); });
}

bool NetStreamString(CKyStream& stream, std::string& text, int32_t maxLength) {
    if (!stream.IsReading()) {
        // Counts up to the first zero, plus that zero: "abc" gives 4 and an empty text 1. The
        // limit is tested before anything is written.
        int32_t length = int32_t(strnlen(text.c_str(), text.size())) + 1;
        if (length > maxLength) return false;
        return NetStreamI32(stream, length) &&
               NetStreamBytes(stream, const_cast<char*>(text.c_str()), length);
    }
    int32_t length = 0;
    if (!NetStreamI32(stream, length)) return false;
    // Must come before the allocation below, which takes its size from the wire. A length of 0 is
    // refused because even an empty text carries its zero.
    if (length < 1 || length > maxLength || length > NetStreamBytesLeft(stream)) return false;
    std::vector<char> bytes(size_t(length), '\0');
    // The last byte must be zero, since the assignment below stops only at a zero.
    if (!NetStreamBytes(stream, bytes.data(), length) || bytes.back() != '\0') return false;
    text.assign(bytes.data());
    return true;
}

bool NetStreamFixedText(CKyStream& stream, std::string& text, int32_t width) {
    if (width < 1) return false;
    std::vector<char> field(size_t(width), '\0');
    if (!stream.IsReading()) {
        // With a width of 4, "abcdef" is sent as "abcd" without a zero, and "ab" as its two
        // letters and two zeros.
        const size_t limit = text.size() < size_t(width) ? text.size() : size_t(width);
        std::memcpy(field.data(), text.data(), strnlen(text.c_str(), limit));
        return NetStreamBytes(stream, field.data(), width);
    }
    if (!NetStreamBytes(stream, field.data(), width)) return false;
    // A text that fills the field has no zero, so the search is bounded by the width.
    text.assign(field.data(), strnlen(field.data(), size_t(width)));
    return true;
}

bool NetStreamCurrency(CKyStream& stream, CCurrency& amount) {
    // Zeroed first, so the bytes after a short text go out as zeros.
    char field[kNetCurrencyWidth] = {};
    if (!stream.IsReading()) {
        amount.ToString(field);
        return NetStreamBytes(stream, field, kNetCurrencyWidth);
    }
    if (!NetStreamBytes(stream, field, kNetCurrencyWidth)) return false;
    // The text ends inside its field, whatever the sender put in the last byte.
    field[kNetCurrencyWidth - 1] = '\0';
    amount.FromString(field);
    return true;
}

std::string NetCutText(const char* text, size_t maxChars) {
    // A null text gives an empty string, and no more than maxChars characters are looked at.
    return text ? std::string(text, strnlen(text, maxChars)) : std::string();
}
