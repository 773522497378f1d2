// Compact renderings of a syntax tree's structure, so that a test table can
// state what a parse must give: kinds, inner types, path segments with their
// arguments, bounds.
//
// Types: `Ref(T)`, `Tuple(A,B)`, `Array(u8)`, `Impl{Tr+'}`, `Dyn{A+B}`, `Fn`,
// `Macro`, ...; a path as its segments with `<args>` (`'` a lifetime,
// `const` a const argument, `Name=T` a binding, `Name:` a constraint) or
// `(inputs)->output`; a qualified self as `<Self@position>`.
#pragma once

#include <string>
#include <vector>

#include "syntax/ast.hpp"
#include "std_str.hpp"

namespace testing_support {

std::string describe(const syntax::Type& ty);
std::string describe_path(const syntax::Path& path);
std::string describe_bounds(const base::Vec<syntax::TypeParamBound>& bounds);

}  // namespace testing_support
