/*
 * Limits what connections that have not joined yet can cost a host: how many wait at once, how
 * soon an address gets its next answer after wrong proofs, and how many log lines refusals write.
 * Pending connections are kept by id from Admit until Settle or until a newer one displaces them,
 * while failures and log state are kept by address and outlive the connections. The code here
 * reads no clock and takes no lock; callers pass the time in, and Tick has to run regularly to
 * write held-back lines and drop idle addresses.
 */
#include "Network2/impl/CNetDPlayJoinGuard.h"

#include <algorithm>

// Returns end() when nothing matches; a null address searches all pending connections.
std::map<uint64_t, CNetDPlayJoinGuard::Pending>::iterator
CNetDPlayJoinGuard::Oldest(const std::string* address) {
    // Answered connections go before handshakes in progress; among each, the oldest.
    auto oldest = pending_.end();
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (address && it->second.address != *address) continue;
        // Ids grow with the connections, so the first of equal times is the older.
        if (oldest == pending_.end() || (it->second.answered && !oldest->second.answered) ||
            (it->second.answered == oldest->second.answered && it->second.opened < oldest->second.opened))
            oldest = it;
    }
    return oldest;
}

// Returns the ids displaced to make room. They are already forgotten here, so only the returned
// list still names them.
std::vector<uint64_t> CNetDPlayJoinGuard::Admit(uint64_t id, const std::string& address, Time now) {
    std::vector<uint64_t> out;
    const auto same = size_t(std::count_if(pending_.begin(), pending_.end(),
                                           [&](const auto& p) { return p.second.address == address; }));
    // A full address gives up one of its own connections first, which may already bring the total
    // below the second limit.
    if (same >= kMaxPendingPerAddress) {
        auto it = Oldest(&address);
        out.push_back(it->first);
        pending_.erase(it);
    }
    if (pending_.size() >= kMaxPending) {
        auto it = Oldest(nullptr);
        out.push_back(it->first);
        pending_.erase(it);
    }
    // Added last, so the newcomer can't be picked as the one to displace.
    pending_[id] = Pending{address, now};
    return out;
}

void CNetDPlayJoinGuard::Answered(uint64_t id) {
    auto it = pending_.find(id);
    if (it != pending_.end()) it->second.answered = true;
}

void CNetDPlayJoinGuard::Settle(uint64_t id) {
    pending_.erase(id);
}

// Only reports: an id is returned again on each call until it is settled or displaced.
std::vector<uint64_t> CNetDPlayJoinGuard::Expired(Time now) const {
    std::vector<uint64_t> out;
    for (const auto& [id, p] : pending_)
        if (now - p.opened >= timeout_) out.push_back(id);
    return out;
}

// Doubles per failure: one gives kFirstDelay, three give four times that. The loop stops at
// kMaxDelay, so a huge count neither overflows nor runs long.
CNetDPlayJoinGuard::Ms CNetDPlayJoinGuard::DelayAfter(uint32_t failures) {
    if (failures == 0) return Ms(0);
    Ms delay = kFirstDelay;
    for (uint32_t i = 1; i < failures && delay < kMaxDelay; ++i)
        delay *= 2;
    return std::min(delay, kMaxDelay);
}

// Failures are forgotten all at once, counted from the latest one.
void CNetDPlayJoinGuard::Decay(Address& a, Time now) const {
    if (a.failures && now - a.lastFailure >= kForgetAfter) {
        a.failures = 0;
        a.notBefore = Time{};
    }
}

CNetDPlayJoinGuard::Address& CNetDPlayJoinGuard::Entry(const std::string& address) {
    auto it = addresses_.find(address);
    if (it != addresses_.end()) return it->second;
    if (addresses_.size() >= kMaxAddresses) {
        auto activity = [](const Address& a) { return std::max(a.lastFailure, a.lastLine); };
        auto stalest =
            std::min_element(addresses_.begin(), addresses_.end(), [&](const auto& x, const auto& y) {
                return activity(x.second) < activity(y.second);
            });
        addresses_.erase(stalest);
    }
    return addresses_[address];
}

CNetDPlayJoinGuard::Time CNetDPlayJoinGuard::AnswerAt(const std::string& address, Time now) {
    auto it = addresses_.find(address);
    if (it == addresses_.end()) return now;
    Address& a = it->second;
    Decay(a, now);
    if (a.failures == 0) return now;
    // Each answer takes its own turn, so parallel connections from the address gain nothing.
    const Time at = std::max(now, a.notBefore);
    // Books the next turn. After one failure at time t with delay D, three connections asking at
    // once are answered at t+D, t+2D and t+3D.
    a.notBefore = at + DelayAfter(a.failures);
    return at;
}

void CNetDPlayJoinGuard::WrongProof(const std::string& address, Time now) {
    Address& a = Entry(address);
    Decay(a, now);
    ++a.failures;
    a.lastFailure = now;
    // The later time wins, so turns already handed out by AnswerAt are not given again.
    a.notBefore = std::max(a.notBefore, now + DelayAfter(a.failures));
}

// Log state stays, so a right proof does not reopen the address's log interval.
void CNetDPlayJoinGuard::RightProof(const std::string& address) {
    auto it = addresses_.find(address);
    if (it == addresses_.end()) return;
    it->second.failures = 0;
    it->second.notBefore = Time{};
}

CNetDPlayJoinGuard::Ms CNetDPlayJoinGuard::Delay(const std::string& address, Time now) const {
    auto it = addresses_.find(address);
    if (it == addresses_.end()) return Ms(0);
    // Works on a copy, so asking leaves the stored failures untouched.
    Address a = it->second;
    Decay(a, now);
    return DelayAfter(a.failures);
}

void CNetDPlayJoinGuard::Flush(const std::string& address, Address& a, Time now, std::vector<Line>& lines) {
    // The first refusal is logged at once and later ones are counted. Five in quick succession
    // give a line for one, then a line for four after the interval.
    if (a.unlogged == 0 || (a.logged && now - a.lastLine < kLogInterval)) return;
    if (intervalLines_ == 0 || now - intervalStart_ >= kLogInterval) {
        intervalStart_ = now;
        intervalLines_ = 0;
    }
    if (intervalLines_ < kMaxLinesPerInterval) {
        ++intervalLines_;
        lines.push_back(Line{address, a.unlogged, a.lastReason, 1});
    } else {
        folded_ += a.unlogged;
        foldedReason_ = a.lastReason;
        foldedFrom_.insert(address);
    }
    // A folded line counts as the address's line: its next one still waits the interval.
    a.unlogged = 0;
    a.logged = true;
    a.lastLine = now;
}

void CNetDPlayJoinGuard::Refused(const std::string& address, int reason, Time now, std::vector<Line>& lines) {
    Address& a = Entry(address);
    ++a.unlogged;
    a.lastReason = reason;
    Flush(address, a, now, lines);
}

void CNetDPlayJoinGuard::Tick(Time now, std::vector<Line>& lines) {
    for (auto it = addresses_.begin(); it != addresses_.end();) {
        Address& a = it->second;
        // Flushing comes before the quiet test, since an entry with unlogged refusals must not be
        // erased.
        Flush(it->first, a, now, lines);
        Decay(a, now);
        // An address with nothing to remember goes once a new line for it could not come too soon.
        const bool quiet =
            a.failures == 0 && a.unlogged == 0 && (!a.logged || now - a.lastLine >= kLogInterval);
        it = quiet ? addresses_.erase(it) : std::next(it);
    }
    if (folded_ && now - lastSummary_ >= kLogInterval) {
        // An empty address marks the summary, which carries the refusals folded and the number of
        // distinct addresses.
        lines.push_back(Line{std::string(), folded_, foldedReason_, uint32_t(foldedFrom_.size())});
        folded_ = 0;
        foldedFrom_.clear();
        lastSummary_ = now;
    }
}
