// Two read-only questions about syntax nodes: is an attribute the built-in
// test attribute, and does a return type hold an `impl Trait` where it
// would keep the generated type check from compiling.
#include "base/str.hpp"

#include "entry/entry.hpp"

namespace entry {

using syntax::GenericArgumentKind;
using syntax::PathArgsKind;
using syntax::Type;
using syntax::TypeKind;

namespace {

// The four-segment spellings of the test attribute through a prelude; "*"
// stands for any edition module.
constexpr base::Str prelude_test_paths[2][4] = {
    {"core", "prelude", "*", "test"},
    {"std", "prelude", "*", "test"},
};

bool matches_row(const syntax::Path& path, const base::Str (&row)[4]) {
    for (size_t i = 0; i < 4; ++i) {
        const syntax::PathSegment& seg = path.segments[i];
        if (seg.args_kind != PathArgsKind::None) return false;
        if (row[i] != "*" && seg.ident.text != row[i]) return false;
    }
    return true;
}

}  // namespace

bool is_test_attribute(const syntax::Attribute& attribute) {
    if (attribute.meta.kind != syntax::MetaKind::Path) return false;
    const syntax::Path& path = attribute.meta.path;
    if (!path.leading_colon && path.segments.size() == 1) {
        const syntax::PathSegment& seg = path.segments.front();
        return seg.args_kind == PathArgsKind::None && seg.ident.text == "test";
    }
    if (path.segments.size() != 4) return false;
    for (const auto& row : prelude_test_paths)
        if (matches_row(path, row)) return true;
    return false;
}

bool contains_impl_trait(const Type& type) {
    // A worklist instead of recursion: the answer is the same whichever
    // order the places are visited in, and the walk stays flat however
    // deeply the type nests.
    base::Vec<const Type*> pending{&type};
    while (!pending.empty()) {
        const Type* t = pending.back();
        pending.pop_back();
        switch (t->kind) {
            case TypeKind::ImplTrait:
                return true;
            case TypeKind::Array:
            case TypeKind::Paren:
            case TypeKind::Ptr:
            case TypeKind::Reference:
            case TypeKind::Slice:
            case TypeKind::Tuple:
                for (const Type& inner : t->elems) pending.push_back(&inner);
                break;
            case TypeKind::Path: {
                // Only the last segment's arguments: an earlier segment's and
                // the qualified self type are not where an output type sits.
                if (!t->path || t->path->segments.empty()) break;
                const syntax::PathSegment& last = t->path->segments.back();
                if (last.args_kind == PathArgsKind::AngleBracketed) {
                    for (const auto& args : last.angle)
                        for (const syntax::GenericArgument& arg : args.args.items)
                            if (arg.kind == GenericArgumentKind::Type || arg.kind == GenericArgumentKind::AssocType)
                                for (const Type& inner : arg.ty) pending.push_back(&inner);
                } else if (last.args_kind == PathArgsKind::Parenthesized) {
                    for (const auto& args : last.paren) {
                        for (const Type& input : args.inputs.items) pending.push_back(&input);
                        for (const Type& output : args.output) pending.push_back(&output);
                    }
                }
                break;
            }
            case TypeKind::BareFn:
            case TypeKind::Infer:
            case TypeKind::Macro:
            case TypeKind::Never:
            case TypeKind::TraitObject:
            case TypeKind::Verbatim:
                break;
        }
    }
    return false;
}

}  // namespace entry
