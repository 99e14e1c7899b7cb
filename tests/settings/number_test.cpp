/*
 * Runs a table of texts through ParseNumber and expects either a 32-bit value or nullopt for each.
 */
#include "number.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace kv73;

TEST(ParseNumber, AcceptsWhatTheClampsAndConversionAccept)
{
    struct Row {
        std::string text;
        std::optional<std::int32_t> value;
    };
    // Leading spaces pass, but a trailing space or a leading tab does not. Both ends of the 32-bit
    // range are tried along with the first value beyond each. The minimum is written as a
    // subtraction because 2147483648 does not fit an int, and the minus sign is applied only
    // afterwards.
    const Row rows[] = {
        {"0", 0},
        {"00", 0},
        {"24", 24},
        {"  7", 7},
        {"+5", 5},
        {"-1", -1},
        {"256", 256},
        {"$1F", 31},
        {"x10", 16},
        {"0x10", 16},
        {"0X1f", 31},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"12a", std::nullopt},
        {"1 ", std::nullopt},
        {"ab", std::nullopt},
        {"1.5", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"\t1", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("text: \"" + row.text + "\"");
        EXPECT_EQ(ParseNumber(row.text), row.value);
    }
}
