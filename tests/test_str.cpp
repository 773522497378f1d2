// The core's text types where they do more than forward to Vec: searching,
// clamped slicing, ordering, decimal printing, appending from itself, and
// copies and moves of short (in-place) and long texts.
#include <gtest/gtest.h>

#include <cstdint>

#include "base/str.hpp"
#include "std_str.hpp"

namespace {

using base::Str;
using base::String;

TEST(Str, FindAndSlice) {
    const Str s = "a\r\nb\r\n";
    struct Case {
        size_t got, want;
    };
    const Case cases[] = {
        {s.find('\r'), 1},          {s.find('\r', 2), 4},        {s.find('z'), Str::npos},
        {s.find('a', 7), Str::npos}, {s.find("\r\n"), 1},        {s.find("\r\n", 2), 4},
        {s.find("\r\n", 5), Str::npos}, {s.find("b\r\nx"), Str::npos}, {s.find(""), 0},
        {s.find("", 6), 6},          {s.find("", 7), Str::npos}, {Str().find('a'), Str::npos},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;

    EXPECT_EQ(s.substr(3), "b\r\n");
    EXPECT_EQ(s.substr(3, 1), "b");
    EXPECT_EQ(s.substr(5, 10), "\n");
    EXPECT_TRUE(s.substr(9).empty());
    EXPECT_TRUE(s.starts_with("a\r") && !s.starts_with("a\n"));
    EXPECT_TRUE(s.ends_with("b\r\n") && !s.ends_with("a\r\nb\r\n!"));
}

TEST(Str, OrdersBytewiseThenByLength) {
    EXPECT_LT(Str("Self"), Str("abstract"));
    EXPECT_LT(Str("as"), Str("async"));
    EXPECT_FALSE(Str("async") < Str("as"));
    EXPECT_FALSE(Str("as") < Str("as"));
    EXPECT_LT(Str(""), Str("a"));
    EXPECT_LT(Str("z"), Str("\xC3\xA9"));  // bytes compare unsigned
    EXPECT_NE(Str("ab"), Str("a"));
    EXPECT_EQ(Str("a\0b", 3), Str("a\0b", 3));
    EXPECT_NE(Str("a\0b", 3), Str("a\0c", 3));
}

TEST(String, DecimalAndConcatenation) {
    EXPECT_EQ(base::decimal(0), "0");
    EXPECT_EQ(base::decimal(7), "7");
    EXPECT_EQ(base::decimal(1000000000), "1000000000");
    EXPECT_EQ(base::decimal(UINT64_MAX), "18446744073709551615");
    EXPECT_EQ("line " + base::decimal(3) + ", column " + base::decimal(12) + '.', "line 3, column 12.");
}

TEST(String, AppendsAViewOfItself) {
    String s = "abcdef";
    for (int i = 0; i < 6; i++) s += s.substr(2, 3);  // grows past its storage while reading it
    std::string want = "abcdef";
    for (int i = 0; i < 6; i++) want += want.substr(2, 3);
    EXPECT_EQ(s, want);
}

TEST(String, CopiesAndMovesInPlaceAndOnTheHeap) {
    // Short texts live in the object, longer ones on the heap.
    for (const char* text : {"", "fn", "sixteen_chars_16", "seventeen_chars17", "a much longer identifier_name"}) {
        String a = text;
        String copy = a;
        String moved = std::move(a);
        EXPECT_EQ(moved, text);
        EXPECT_EQ(copy, text);
        EXPECT_TRUE(a.empty());
        a = copy;  // a moved-from string is usable again
        a += "!";
        EXPECT_EQ(a, std::string(text) + "!");
        copy = std::move(a);
        EXPECT_EQ(copy, std::string(text) + "!");
        String& same = copy;
        copy = same;
        EXPECT_EQ(copy, std::string(text) + "!");
    }
}

}  // namespace
