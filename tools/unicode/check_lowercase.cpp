// Reads "<text> <lowercase>" hex UTF-8 pairs (from lowercase_sample.rs) and
// checks tokens::to_lowercase against each; prints "N passed, N failed".
#include <cstdio>
#include <iostream>
#include <string>

#include "tokens/unicode.hpp"

namespace {

std::string unhex(const std::string& h) {
    std::string out;
    for (size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    return out;
}

}  // namespace

int main() {
    std::string text, lower;
    size_t passed = 0, failed = 0;
    while (std::cin >> text >> lower) {
        std::string got = tokens::to_lowercase(unhex(text));
        if (got == unhex(lower)) {
            ++passed;
        } else if (++failed <= 20) {
            std::printf("mismatch: %s: want %s\n", text.c_str(), lower.c_str());
        }
    }
    std::printf("%zu passed, %zu failed\n", passed, failed);
    return failed == 0 && passed > 0 ? 0 : 1;
}
