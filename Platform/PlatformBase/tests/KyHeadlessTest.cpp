/*
 * Checks the headless switch against a table of environment values, with a guard object that
 * restores the variable afterwards.
 */
#include "PlatformBase/KyHeadless.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets KY_HEADLESS for one test and puts the value the test run started with back.
class HeadlessVariable {
public:
    HeadlessVariable() {
        if (const char* v = std::getenv("KY_HEADLESS")) m_saved = v;
    }
    ~HeadlessVariable() {
        if (m_saved)
            setenv("KY_HEADLESS", m_saved->c_str(), 1);
        else
            unsetenv("KY_HEADLESS");
    }
    void Set(const char* value) {
        if (value)
            setenv("KY_HEADLESS", value, 1);
        else
            unsetenv("KY_HEADLESS");
    }

private:
    // Empty when the variable was unset at the start, which differs from holding an empty string.
    std::optional<std::string> m_saved;
};

} // namespace

TEST(KyHeadless, AnyValueButEmptyOrZeroMeansHeadless) {
    HeadlessVariable var;
    const struct {
        const char* value;
        bool headless;
    } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}, {"00", true}};
    for (const auto& c : cases) {
        var.Set(c.value);
        // The null of the unset case is replaced here, since streaming a null character pointer is
        // undefined.
        EXPECT_EQ(ky::IsHeadless(), c.headless) << (c.value ? c.value : "(unset)");
    }
}
