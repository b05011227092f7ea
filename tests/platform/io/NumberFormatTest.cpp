/*
 * Pins down the exact text numbers are turned into, in shortest form, in plain notation without an
 * exponent, and with a fixed count of decimals. Both cases run under a comma locale if one is
 * installed, so output that followed the C locale would show up as \"0,1\".
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/io/NumberFormat.h"

namespace engine {
namespace {

// Switches the C library to a locale with a decimal comma when one is installed.
class CommaLocale {
public:
    // Passing nullptr only asks for the current locale. The answer is copied because a later
    // setlocale call may overwrite the returned buffer.
    CommaLocale() : old_(std::setlocale(LC_ALL, nullptr)) {
        for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"}) {
            if (std::setlocale(LC_ALL, name)) break;
        }
    }
    ~CommaLocale() { std::setlocale(LC_ALL, old_.c_str()); }

private:
    std::string old_;
};

TEST(NumberFormatTest, ShortestReadsBackAndIgnoresTheLocale) {
    CommaLocale comma;
    EXPECT_EQ(NumberFormat::Shortest(0), "0");
    EXPECT_EQ(NumberFormat::Shortest(-42), "-42");
    EXPECT_EQ(NumberFormat::Shortest(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(NumberFormat::Shortest(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(NumberFormat::Shortest(0.1), "0.1");
    // The float must be formatted as a float; widened to double first, it would print as
    // 0.10000000149011612.
    EXPECT_EQ(NumberFormat::Shortest(0.1f), "0.1");
    EXPECT_EQ(NumberFormat::Shortest(1.5e30), "1.5e+30");
    EXPECT_EQ(NumberFormat::Shortest(-0.0), "-0");
    EXPECT_EQ(NumberFormat::Shortest(std::numeric_limits<double>::denorm_min()), "5e-324");
    EXPECT_EQ(NumberFormat::Shortest(-std::numeric_limits<double>::min()), "-2.2250738585072014e-308");
    EXPECT_EQ(NumberFormat::Shortest(std::numeric_limits<double>::infinity()), "inf");
}

TEST(NumberFormatTest, FixedFormsRoundAndNeverUseAnExponent) {
    CommaLocale comma;
    EXPECT_EQ(NumberFormat::FixedShortest(1234.5f), "1234.5");
    EXPECT_EQ(NumberFormat::FixedShortest(1e7f), "10000000");
    EXPECT_EQ(NumberFormat::FixedShortest(-0.25), "-0.25");
    EXPECT_EQ(NumberFormat::FixedShortest(std::numeric_limits<double>::max()).size(), 309u);
    EXPECT_EQ(NumberFormat::Fixed(2.25, 1), "2.2");  // ties go to even, like the value's binary form
    // The double nearest 2.35 lies slightly above it, so this is no tie and rounds up.
    EXPECT_EQ(NumberFormat::Fixed(2.35, 1), "2.4");
    EXPECT_EQ(NumberFormat::Fixed(12.6, 0), "13");
    EXPECT_EQ(NumberFormat::Fixed(-0.04, 1), "-0.0");
    // 1e300 has 301 digits before the point; the point and two decimals make 304.
    EXPECT_EQ(NumberFormat::Fixed(1e300, 2)->size(), 304u);
    EXPECT_EQ(NumberFormat::Fixed(1.0, -1), std::nullopt);
    EXPECT_EQ(NumberFormat::Fixed(1.0, NumberFormat::kMaxDecimals + 1), std::nullopt);
}

}  // namespace
}  // namespace engine
