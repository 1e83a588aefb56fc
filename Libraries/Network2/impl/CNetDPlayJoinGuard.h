#pragma once
// The host's watch over joins: which connections are still in their handshake and when each must
// have finished, how long to wait before answering an address that sent wrong proofs, and which
// refused joins to log now. It only decides; the session closes, answers and logs. Every call
// takes the time, so that its rules hold the same under a clock a test steps.
//
// Pending handshakes: each must finish within the time-out from its connection, whatever it
// sends. At most kMaxPendingPerAddress wait per source address and kMaxPending in all; a newcomer
// past either bound pushes out the oldest one (of its address, then of all), never itself, so that
// handshakes that are kept open cannot keep a good client out. A refused connection waits for its
// peer to read the answer and close, within the same time-out; it still counts, but is the first
// to go, so that peers slow to close after a refusal never push out a handshake in progress.
//
// Wrong proofs: after n wrong proofs in a row from an address, the host answers that address's
// next handshakes no sooner than kFirstDelay * 2^(n-1) apart (at most kMaxDelay), counted from the
// last wrong proof, however many connections the address opens. A right proof from the address,
// or kForgetAfter without a wrong one, clears its count; other addresses are never delayed.
//
// Refused joins: at most one log line per address every kLogInterval; the refusals held back are
// counted and go into the address's next line. Each line costs the host a write to disk, so past
// kMaxLinesPerInterval lines in an interval the rest are only counted, into one line for them all
// once an interval (many addresses must not buy many lines).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class CNetDPlayJoinGuard {
public:
    using Time = std::chrono::steady_clock::time_point;
    using Ms = std::chrono::milliseconds;

    static constexpr size_t kMaxPending = 32;
    static constexpr size_t kMaxPendingPerAddress = 4;
    static constexpr Ms kFirstDelay{100};
    static constexpr Ms kMaxDelay{1000};
    static constexpr Ms kForgetAfter{30000};
    static constexpr Ms kLogInterval{1000};
    static constexpr uint32_t kMaxLinesPerInterval = 10;
    // Addresses remembered at most (wrong proofs and log lines); the stalest one goes first.
    static constexpr size_t kMaxAddresses = 4096;

    explicit CNetDPlayJoinGuard(Ms handshakeTimeout) : timeout_(handshakeTimeout) {}

    // A new connection from `address`. The pending ones it pushes out, to be closed.
    std::vector<uint64_t> Admit(uint64_t id, const std::string& address, Time now);
    // The connection was answered with a refusal; it stays until its peer closes or times out.
    void Answered(uint64_t id);
    // The connection joined or went: no longer pending.
    void Settle(uint64_t id);
    // Pending connections whose time-out has passed.
    std::vector<uint64_t> Expired(Time now) const;
    size_t PendingCount() const { return pending_.size(); }

    // When the host may answer a new handshake from `address`.
    Time AnswerAt(const std::string& address, Time now);
    void WrongProof(const std::string& address, Time now);
    void RightProof(const std::string& address);
    // The least wait the address's next answer gets (0 for an address without wrong proofs).
    Ms Delay(const std::string& address, Time now) const;

    // A log line to write: `count` refusals from `address` since its last line, the last for
    // `reason`; or, with an empty address, those of `addresses` addresses that had no line of their own.
    struct Line {
        std::string address;
        uint32_t count = 0;
        int reason = 0;
        uint32_t addresses = 1;
    };
    // A refused join; `lines` gets its line when one is due.
    void Refused(const std::string& address, int reason, Time now, std::vector<Line>& lines);
    // On the host's timer: the held-back lines that are due, and addresses forgotten.
    void Tick(Time now, std::vector<Line>& lines);

private:
    struct Pending {
        std::string address;
        Time opened;
        bool answered = false;
    };
    struct Address {
        uint32_t failures = 0;
        Time lastFailure{};
        Time notBefore{};
        bool logged = false;
        Time lastLine{};
        uint32_t unlogged = 0;
        int lastReason = 0;
    };

    std::map<uint64_t, Pending>::iterator Oldest(const std::string* address);
    Address& Entry(const std::string& address);
    void Decay(Address& a, Time now) const;
    static Ms DelayAfter(uint32_t failures);
    void Flush(const std::string& address, Address& a, Time now, std::vector<Line>& lines);

    Ms timeout_;
    std::map<uint64_t, Pending> pending_;
    std::map<std::string, Address> addresses_;
    // The lines of the current interval, and the refusals folded into its summary.
    Time intervalStart_{};
    uint32_t intervalLines_ = 0;
    Time lastSummary_{};
    uint32_t folded_ = 0;
    int foldedReason_ = 0;
    std::set<std::string> foldedFrom_;
};
