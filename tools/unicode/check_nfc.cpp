// Reads "<code points> <NFC code points>" lines (hex, '.'-separated, from
// check_nfc.py) and checks tokens::to_nfc against each; prints "N passed, N failed".
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "tokens/unicode.hpp"

namespace {

std::string utf8(const std::string& hex) {
    std::string out;
    std::stringstream in(hex);
    std::string part;
    while (std::getline(in, part, '.')) {
        tokens::append_utf8(out, static_cast<char32_t>(std::stoul(part, nullptr, 16)));
    }
    return out;
}

}  // namespace

int main() {
    std::string text, nfc;
    size_t passed = 0, failed = 0;
    while (std::cin >> text >> nfc) {
        if (tokens::to_nfc(utf8(text)) == utf8(nfc)) {
            ++passed;
        } else if (++failed <= 20) {
            std::printf("mismatch: %s: want %s\n", text.c_str(), nfc.c_str());
        }
    }
    std::printf("%zu passed, %zu failed\n", passed, failed);
    return failed == 0 && passed > 0 ? 0 : 1;
}
