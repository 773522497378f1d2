// The tests keep std::string; these bridge it to the core's base::Str and
// base::String, which know nothing of it.
#pragma once

#include <ostream>
#include <string>

#include "base/str.hpp"

namespace testing_support {

inline std::string std_string(base::Str s) { return std::string(s.data(), s.size()); }

}  // namespace testing_support

namespace base {

// Found by argument-dependent lookup, also by gtest's printers.
inline std::ostream& operator<<(std::ostream& os, Str s) {
    return os.write(s.data(), static_cast<std::streamsize>(s.size()));
}
inline std::string operator+(std::string a, Str b) { return a.append(b.data(), b.size()); }
inline std::string& operator+=(std::string& a, Str b) { return a.append(b.data(), b.size()); }

}  // namespace base
