// Internals that the path parser (path.cpp) and the type parser (ty.cpp)
// share: keyword tests, token ranges, the type-position qualified path.
#pragma once

#include <utility>

#include "base/str.hpp"

#include "syntax/ast.hpp"

namespace syntax::detail {

// Strict and reserved keywords of the 2018+ editions. `gen` stays an
// identifier: code of earlier editions names things `gen`.
bool is_keyword(base::Str text);

// Whether an identifier can stand as a path segment: any non-keyword (raw
// identifiers included) and `self`, `super`, `crate`, `$crate`; `Self` too
// unless the path is module-style.
bool is_segment_ident(base::Str text, bool allow_self_type);

// The trees from `start` up to `end`, two cursors of one sibling range.
inline Cursor token_range(Cursor start, Cursor end) { return Cursor(start.stream(), start.pos(), end.pos()); }

// A path in type position with an optional qualified self: `a::B<C>`,
// `<T as Trait>::X`, `<T>::X`; filled into empty nodes.
Status parse_qpath_type_style(ParseStream& in, base::Opt<QSelf>& qself, Path& path);

// parse_path into an empty node.
Status parse_path_into(ParseStream& in, Path& path);

// parse_type / parse_type_no_plus into an empty node, which keeps the stack
// cost of a nesting level small.
Status parse_type_into(ParseStream& in, bool allow_plus, Type& ty);

// A string literal at the cursor, the name of an ABI after `extern`, or a
// `$x:literal` fragment holding one.
bool peek_abi_name(const ParseStream& in);

// `for<'a, 'b: 'a>` in front of a bound or a fn pointer type, consumed.
Status skip_for_lifetimes(ParseStream& in);

}  // namespace syntax::detail
