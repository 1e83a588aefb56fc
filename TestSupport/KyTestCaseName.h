#pragma once
// Names for the cases of a parameterised test, taken from the case's own `name` text: "very hard
// miss" shows as .../VeryHardMiss. Only letters and digits stay, and a letter after anything else
// is raised, as GoogleTest accepts no spaces or punctuation in a name.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <tuple>

namespace kytest {

inline std::string TestCaseName(const char* text) {
    std::string name;
    bool raise = true;
    for (const char* p = text; *p; ++p) {
        const unsigned char ch = static_cast<unsigned char>(*p);
        if (!std::isalnum(ch)) {
            raise = true;
            continue;
        }
        name += static_cast<char>(raise ? std::toupper(ch) : ch);
        raise = false;
    }
    return name;
}

// The name generator of INSTANTIATE_TEST_SUITE_P for cases with a `name` member, and for the tuples
// of such cases that testing::Combine makes (their names joined by '_').
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return Of(info.param);
    }

private:
    template <class Case>
    static std::string Of(const Case& c) {
        return TestCaseName(c.name);
    }
    template <class... Cases>
    static std::string Of(const std::tuple<Cases...>& cases) {
        std::string name;
        std::apply([&](const auto&... c) { ((name += (name.empty() ? "" : "_") + Of(c)), ...); }, cases);
        return name;
    }
};

} // namespace kytest
