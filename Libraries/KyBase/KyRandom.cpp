#include "KyBase/KyRandom.h"

#include "KyBase/CKyLock.h"

#include <array>
#include <cstring>
#include <memory>

namespace {

constexpr uint32_t kWordMask = 0xFFFF;
constexpr uint32_t kPartnerDistance = 103;

constexpr std::array<uint32_t, kR250Words> kStartWords = {
    15301, 57764, 10921, 56345, 19316, 43154, 54727, 49252, 32360, 49582, 29567, 28319, 57742, 50248, 20389,
    58180, 23340, 22948, 54935, 62358, 36421, 52932, 51298, 3251,  30661, 48164, 55762, 20852, 63320, 50687,
    16499, 13944, 15210, 38994, 65168, 56857, 60710, 41688, 61238, 13428, 7289,  38159, 37425, 52069, 60430,
    39473, 38924, 30344, 64851, 21819, 11797, 42808, 40050, 40169, 2646,  34962, 44120, 63414, 14236, 56178,
    21168, 55264, 41330, 37492, 25576, 38753, 24613, 11763, 36650, 13301, 50369, 55308, 19043, 51994, 9490,
    16539, 32319, 54794, 26532, 14652, 61993, 9666,  20418, 4426,  30798, 40702, 35193, 45538, 55706, 46649,
    30101, 31200, 33209, 43952, 46497, 55776, 60182, 34655, 30699, 45117, 51934, 54530, 33661, 25876, 64765,
    8213,  1060,  50753, 12319, 12243, 5739,  41824, 20911, 825,   5023,  10700, 47579, 36099, 40396, 162,
    6029,  12204, 27582, 9406,  7281,  63857, 54529, 33980, 59637, 41038, 7648,  23799, 14403, 15871, 33640,
    21388, 19528, 52224, 1893,  21591, 39343, 24460, 64611, 11508, 13286, 9632,  20909, 59582, 63767, 7928,
    40784, 60626, 32303, 39951, 61976, 54284, 47834, 31010, 22416, 2824,  30083, 6701,  10757, 11297, 28503,
    9964,  7300,  7028,  20546, 1754,  1750,  58077, 21232, 7477,  29066, 19959, 45260, 50423, 57834, 17952,
    52739, 3292,  58883, 61042, 9601,  13154, 57505, 32714, 62706, 58051, 38224, 58563, 43201, 11516, 29787,
    5563,  2076,  18377, 42703, 13516, 8428,  2213,  55928, 27091, 62432, 8398,  52705, 32363, 57443, 6462,
    40024, 14834, 53408, 3761,  51687, 32130, 9604,  11685, 3930,  8184,  25274, 61012, 58943, 35311, 39600,
    4283,  54496, 4549,  39568, 22678, 31306, 6036,  54855, 2400,  23113, 57657, 5249,  8790,  26985, 13903,
    55977, 23156, 22773, 48180, 39148, 56438, 41722, 4610,  38454, 49880,
};

// The process-wide state; constant-initialised, so it is ready before any static constructor runs.
std::array<uint32_t, kR250Words> g_words = kStartWords;
uint32_t g_index = 0;

ky::CriticalSection& RandomSection() {
    static ky::CriticalSection section;
    return section;
}

// One drop-and-take pair: the attempt unit of R250Below.
uint32_t DrawPair() {
    R250Next();
    return R250Next();
}

// The modulo generator's words r[i]: r[0] is the seed (0 taken as 1), r[1..30] the Lehmer sequence
// of multiplier 16807 modulo 2^31 - 1 worked in signed 32 bits (Schrage's method, so a seed at or
// above 2^31 seeds as the C library does), r[31..33] repeat r[0..2], and from r[34] on r[i] =
// r[i - 31] + r[i - 3] modulo 2^32. The first 310 of those are dropped; a draw is r[i] >> 1.
constexpr int kModuloWords = 31;
constexpr int kModuloShortLag = 3;
constexpr int kModuloDropped = 310;
constexpr int32_t kLehmerModulus = 2147483647;
constexpr int32_t kLehmerMultiplier = 16807;
constexpr int32_t kLehmerQuotient = 127773; // kLehmerModulus / kLehmerMultiplier
constexpr int32_t kLehmerRemainder = 2836;  // kLehmerModulus % kLehmerMultiplier

// A polynomial in x below degree 31 with coefficients modulo 2^32: the recurrence is linear, so x^k
// modulo x^31 - x^28 - 1 gives r[n + k] as a sum of the words r[n .. n + 30].
using ModuloPolynomial = std::array<uint32_t, kModuloWords>;

ModuloPolynomial ModuloTimesX(const ModuloPolynomial& a) {
    ModuloPolynomial out{};
    const uint32_t top = a[kModuloWords - 1];
    for (int i = kModuloWords - 1; i > 0; --i)
        out[i] = a[i - 1];
    // x^31 = x^28 + 1.
    out[kModuloWords - kModuloShortLag] += top;
    out[0] += top;
    return out;
}

ModuloPolynomial ModuloTimes(const ModuloPolynomial& a, const ModuloPolynomial& b) {
    std::array<uint32_t, 2 * kModuloWords - 1> product{};
    for (int i = 0; i < kModuloWords; ++i)
        for (int j = 0; j < kModuloWords; ++j)
            product[i + j] += a[i] * b[j];
    for (int d = 2 * kModuloWords - 2; d >= kModuloWords; --d) {
        product[d - kModuloShortLag] += product[d];
        product[d - kModuloWords] += product[d];
    }
    ModuloPolynomial out{};
    for (int i = 0; i < kModuloWords; ++i)
        out[i] = product[i];
    return out;
}

} // namespace

// Outside the anonymous namespace: CKyModuloRandom keeps one as its state.
class ModuloGenerator {
public:
    constexpr explicit ModuloGenerator(uint32_t seed) : m_state{seed, 0} {
        int32_t word = seed == 0 ? 1 : static_cast<int32_t>(seed);
        std::array<uint32_t, kModuloWords + kModuloShortLag> first{};
        first[0] = static_cast<uint32_t>(word);
        for (int i = 1; i < kModuloWords; ++i) {
            const int32_t high = word / kLehmerQuotient;
            const int32_t low = word % kLehmerQuotient;
            word = kLehmerMultiplier * low - kLehmerRemainder * high;
            if (word < 0) word += kLehmerModulus;
            first[i] = static_cast<uint32_t>(word);
        }
        for (int i = kModuloWords; i < kModuloWords + kModuloShortLag; ++i)
            first[i] = first[i - kModuloWords];
        for (int i = 0; i < kModuloWords; ++i)
            m_words[i] = first[i + kModuloShortLag];
        for (int i = 0; i < kModuloDropped; ++i)
            Step();
    }

    constexpr uint32_t Next() {
        ++m_state.draws;
        return Step() >> 1;
    }

    const RandomModuloState& GetState() const { return m_state; }

    // Moves ahead by `draws` draws without making them.
    void Skip(uint64_t draws) {
        if (draws == 0) return;
        // x^draws by squaring, from the highest bit down.
        ModuloPolynomial power{};
        power[0] = 1;
        for (int bit = 63; bit >= 0; --bit) {
            power = ModuloTimes(power, power);
            if ((draws >> bit) & 1) power = ModuloTimesX(power);
        }
        // r[n + draws + j] is the sum of r[n + i] times the coefficient of x^i in x^(draws + j).
        std::array<uint32_t, kModuloWords> ordered{};
        for (int i = 0; i < kModuloWords; ++i)
            ordered[i] = m_words[(m_oldest + i) % kModuloWords];
        for (int j = 0; j < kModuloWords; ++j) {
            uint32_t sum = 0;
            for (int i = 0; i < kModuloWords; ++i)
                sum += power[i] * ordered[i];
            m_words[j] = sum;
            power = ModuloTimesX(power);
        }
        m_oldest = 0;
        m_state.draws += draws;
    }

private:
    // The words r[n .. n + 30], r[n] at m_oldest; n is at least 3, so every later word follows the
    // recurrence.
    constexpr uint32_t Step() {
        const uint32_t word =
            m_words[m_oldest] + m_words[(m_oldest + kModuloWords - kModuloShortLag) % kModuloWords];
        m_words[m_oldest] = word;
        m_oldest = (m_oldest + 1) % kModuloWords;
        return word;
    }

    RandomModuloState m_state;
    std::array<uint32_t, kModuloWords> m_words{};
    int m_oldest = 0;
};

namespace {

// Constant-initialised like R250's words: drawing before main draws from the start state.
constinit ModuloGenerator g_modulo(0);

ky::CriticalSection& ModuloSection() {
    static ky::CriticalSection section;
    return section;
}

} // namespace

const uint32_t* R250StartWords() {
    return kStartWords.data();
}

uint32_t R250Next() {
    const uint32_t partner = g_index >= kR250Words - kPartnerDistance
                                 ? g_index - (kR250Words - kPartnerDistance)
                                 : g_index + kPartnerDistance;
    const uint32_t result = g_words[g_index] ^ g_words[partner];
    g_words[g_index] = result;
    g_index = g_index >= kR250Words - 1 ? 0 : g_index + 1;
    return result;
}

uint32_t R250Below(uint32_t n) {
    if (n == 0) return 0;
    if (n <= kWordMask) {
        const uint32_t limit = (kWordMask / n) * n;
        uint32_t r;
        do {
            r = DrawPair();
        } while (r >= limit);
        return r % n;
    }
    // No 16-bit value could pass a limit for such an n: take 32 bits per attempt. At least half of
    // the 32-bit range is accepted, so the loop ends like the 16-bit one.
    const uint64_t limit = ((uint64_t{1} << 32) / n) * n;
    uint64_t r;
    do {
        const uint64_t high = DrawPair() & kWordMask;
        const uint64_t low = DrawPair() & kWordMask;
        r = (high << 16) | low;
    } while (r >= limit);
    return static_cast<uint32_t>(r % n);
}

void R250GetState(uint32_t* index, uint32_t* words) {
    if (index) *index = g_index;
    if (words) std::memcpy(words, g_words.data(), sizeof(uint32_t) * kR250Words);
}

bool R250SetState(uint32_t index, const uint32_t* words) {
    if (!words) return false;
    std::array<uint32_t, kR250Words> masked;
    bool anySet = false;
    for (int i = 0; i < kR250Words; ++i) {
        masked[i] = words[i] & kWordMask;
        anySet = anySet || masked[i] != 0;
    }
    if (!anySet) return false;
    g_words = masked;
    g_index = index % kR250Words;
    return true;
}

uint32_t RandomUniform(uint32_t n) {
    if (n == 0) return 0;
    CKyLock lock(&RandomSection());
    lock.Enter();
    return R250Below(n);
}

void GetRandomState(uint32_t* index, uint32_t* words) {
    CKyLock lock(&RandomSection());
    lock.Enter();
    R250GetState(index, words);
}

bool SetRandomState(uint32_t seed, const uint32_t* words) {
    CKyLock lock(&RandomSection());
    lock.Enter();
    return R250SetState(seed, words);
}

void SeedRandom(uint32_t seed) {
    CKyLock lock(&RandomSection());
    lock.Enter();
    g_index = seed % kR250Words;
}

uint32_t RandomModulo(uint32_t n) {
    if (n == 0) return 0;
    CKyLock lock(&ModuloSection());
    lock.Enter();
    return g_modulo.Next() % n;
}

void SeedRandomModulo(uint32_t seed) {
    const ModuloGenerator seeded(seed);
    CKyLock lock(&ModuloSection());
    lock.Enter();
    g_modulo = seeded;
}

RandomModuloState GetRandomModuloState() {
    CKyLock lock(&ModuloSection());
    lock.Enter();
    return g_modulo.GetState();
}

void SetRandomModuloState(const RandomModuloState& state) {
    ModuloGenerator restored(state.seed);
    restored.Skip(state.draws);
    CKyLock lock(&ModuloSection());
    lock.Enter();
    g_modulo = restored;
}

struct CKyModuloRandom::Impl {
    ModuloGenerator generator;
};

CKyModuloRandom::CKyModuloRandom(uint32_t seed)
    : m_impl(std::make_unique<Impl>(Impl{ModuloGenerator(seed)})) {}

CKyModuloRandom::~CKyModuloRandom() = default;

uint32_t CKyModuloRandom::Next() {
    return m_impl->generator.Next();
}

uint32_t CKyModuloRandom::Below(uint32_t n) {
    return n == 0 ? 0 : m_impl->generator.Next() % n;
}
