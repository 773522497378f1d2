#include <gtest/gtest.h>

#include <string>

#include "tokens/unicode.hpp"

namespace {

using tokens::is_xid_continue;
using tokens::is_xid_start;
using tokens::to_lowercase;

TEST(Unicode, IdentifierCharacters) {
    struct Case {
        char32_t c;
        bool start;
        bool cont;
    };
    const Case cases[] = {
        {U'a', true, true},       {U'Z', true, true},      {U'_', false, true},     {U'0', false, true},
        {U'$', false, false},     {U' ', false, false},    {U'é', true, true},      {U'Δ', true, true},
        {U'日', true, true},      {0x301, false, true},    // combining acute accent
        {0xB7, false, true},      // middle dot: continues only
        {0x200D, false, true},    // zero width joiner, an identifier character since Unicode 15.1
        {0x2118, true, true},     // script capital P, by Other_ID_Start
        {0x1C89, true, true},     // a letter new in Unicode 16
        {0xE0100, false, true},   // variation selector 17
        {U'€', false, false},     {0x1F980, false, false},  // crab emoji
        {0xA0, false, false},     {0xFFFF, false, false},   {0x10FFFF, false, false},
        {0x110000, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_xid_start(c.c), c.start) << std::hex << static_cast<uint32_t>(c.c);
        EXPECT_EQ(is_xid_continue(c.c), c.cont) << std::hex << static_cast<uint32_t>(c.c);
    }
}

// Expectations are Rust's own `str::to_lowercase` output;
// tools/unicode/check_lowercase.sh compares every character and many words.
TEST(Unicode, LowercaseAsRustDoes) {
    const std::pair<const char*, const char*> cases[] = {
        {"FLAVOR", "flavor"},
        {"r#FLAVOR", "r#flavor"},
        {"Δ", "δ"},
        {"İ", "i\u0307"},  // one character becomes two
        {"ǅ", "ǆ"},        // titlecase
        {"\u212A", "k"},    // Kelvin sign
        {"Ⅻ", "ⅻ"},
        {"𐐀", "𐐨"},
        {"ꞫΣ", "ɜς"},
        // A capital sigma that ends a word is final; the word is found past
        // case-ignorable characters on either side.
        {"Σ", "σ"},
        {"ΣA", "σa"},
        {"AΣ", "aς"},
        {"ΣΣ", "σς"},
        {"ΣΑΣ", "σας"},
        {"A'Σ", "a'ς"},
        {"AΣ'B", "aσ'b"},
        {"AΣ.", "aς."},
        {"A\u0301Σ\u0301", "a\u0301ς\u0301"},
        {"A Σ B", "a σ b"},
        {"ὈΔΥΣΣΕΎΣ", "ὀδυσσεύς"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(to_lowercase(in), out) << in;
}

TEST(Unicode, InvalidBytesAreCopied) {
    EXPECT_EQ(to_lowercase("A\xFF" "B\xC3"), "a\xFF" "b\xC3");
    EXPECT_EQ(to_lowercase("\xED\xA0\x80Σ"), "\xED\xA0\x80σ");  // an encoded surrogate is no letter
    EXPECT_EQ(to_lowercase(""), "");
}

// Expectations are Node's `normalize("NFC")`; tools/unicode/check_nfc.py
// compares millions of texts.
TEST(Unicode, NormalizationFormC) {
    const std::pair<const char*, const char*> cases[] = {
        {"cafe\u0301", "caf\u00E9"},                   // composes
        {"\u00E9", "\u00E9"},                           // already composed
        {"\u212B", "\u00C5"},                           // a singleton: Angstrom sign
        {"\u212A", "K"},                                // Kelvin sign, to ASCII
        {"\u1E9B\u0323", "\u1E9B\u0323"},              // a composite excluded from composing
        {"a\u0323\u0307", "\u1EA1\u0307"},             // marks reordered, then the first composes
        {"a\u0307\u0323", "\u1EA1\u0307"},
        {"\u0301a", "\u0301a"},                         // a leading mark stays
        {"\u1100\u1161\u11A8", "\uAC01"},              // Hangul jamo compose by arithmetic
        {"\uAC00\u11A8", "\uAC01"},
        {"\u0B47\u0B3E", "\u0B4B"},                     // two starters that compose
        {"e\u0301\u0301", "\u00E9\u0301"},             // the second mark is blocked
        {"\u00FF\u0300", "\u00FF\u0300"},              // no composite exists
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(tokens::to_nfc(in), out) << in;
    EXPECT_EQ(tokens::to_nfc("a\xFF\u0301"), "a\xFF\u0301");  // not UTF-8: unchanged
}

TEST(Unicode, DebugEscapedCharacters) {
    EXPECT_TRUE(tokens::is_debug_escaped(0x301));    // grapheme extender
    EXPECT_TRUE(tokens::is_debug_escaped(0x200B));   // format character
    EXPECT_TRUE(tokens::is_debug_escaped(0x85));
    EXPECT_TRUE(tokens::is_debug_escaped(0xE000));   // private use
    EXPECT_FALSE(tokens::is_debug_escaped(U'é'));
    EXPECT_FALSE(tokens::is_debug_escaped(U'日'));
    EXPECT_FALSE(tokens::is_debug_escaped(0x1F980));
}

}  // namespace
