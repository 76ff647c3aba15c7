// How a table row's inputs show when one of its checks fails: texts quoted,
// with control characters and NULs escaped, and a long text cut to its start,
// its end and its length, so that the row can be told apart from its neighbours.
//
//   *os << "target " << shown(c.target) << ", status " << c.status;
#ifndef SAKGUARD_TESTS_ROWPRINT_H
#define SAKGUARD_TESTS_ROWPRINT_H

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

inline std::string shown(const std::string &text)
{
    const std::size_t head = 48;
    const std::size_t tail = 24;
    if (text.size() <= head + tail)
        return ::testing::PrintToString(text);
    return ::testing::PrintToString(text.substr(0, head)) + "..." +
           ::testing::PrintToString(text.substr(text.size() - tail)) + " (" +
           std::to_string(text.size()) + " bytes)";
}

// A null pointer as "none".
inline std::string shown(const char *text)
{
    return text ? shown(std::string(text)) : std::string("none");
}

inline std::string shown(const std::optional<std::string> &text)
{
    return text ? shown(*text) : std::string("none");
}

inline std::string shown(const std::vector<std::string> &texts)
{
    std::string out = "[";
    for (const std::string &t : texts)
        out += (out.size() > 1 ? ", " : "") + shown(t);
    return out + "]";
}

#endif
