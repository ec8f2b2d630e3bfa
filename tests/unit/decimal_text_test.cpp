#include "base/decimal_text.h"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

TEST(DecimalText, WritesWhatToStringWrites) {
    for (std::uint64_t n : {std::uint64_t(0), std::uint64_t(7), std::uint64_t(10), std::uint64_t(4294967296ull),
                            std::numeric_limits<std::uint64_t>::max()}) {
        EXPECT_EQ(decimalText(n), std::to_string(n));
    }
    for (std::int64_t n : {std::int64_t(0), std::int64_t(-1), std::int64_t(-90), std::numeric_limits<std::int64_t>::min(),
                           std::numeric_limits<std::int64_t>::max()}) {
        EXPECT_EQ(signedDecimalText(n), std::to_string(n));
    }
}
