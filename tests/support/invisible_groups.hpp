// Invisible-delimiter groups in test inputs. A declarative macro forwards a
// `$p:pat` (or `$t:ty`, `$e:expr`) as a group without delimiters; in test
// text such a group is written `$[ ... ]`.
#pragma once

#include <string_view>

#include "tokens/token_stream.hpp"

namespace testing_support {

// Lexes `text` as rust() does and turns every `$[ ... ]` into an invisible
// group spanned like the bracket group.
tokens::TokenStream with_invisible_groups(std::string_view text);

}  // namespace testing_support
