/*
 * Renders syntax nodes as compact text by mutual recursion, with no state shared between calls. A
 * type is dispatched on its kind; a path renders its type arguments through the type renderer
 * again, and bounds render their traits through the path renderer. Details that are not printed
 * cannot make a comparison fail, so a test that depends on one has to check the tree itself.
 */
#include "describe_syntax.hpp"

namespace testing_support {

using namespace syntax;

std::string describe_path(const Path& path) {
    std::string out = path.leading_colon ? "::" : "";
    for (size_t i = 0; i < path.segments.size(); ++i) {
        const PathSegment& seg = path.segments[i];
        if (i > 0) out += "::";
        out += seg.ident.text;
        if (seg.args_kind == PathArgsKind::AngleBracketed) {
            out += "<";
            const auto& args = seg.angle[0].args.items;
            // args_kind tells which of `angle` and `paren` holds an element, so `[0]` is read only
            // after the matching kind was tested.
            for (size_t j = 0; j < args.size(); ++j) {
                const GenericArgument& a = args[j];
                if (j > 0) out += ",";
                switch (a.kind) {
                    // Lifetime names and const values are dropped: `Foo<'a, u8, 3>` gives
                    // `Foo<',u8,const>`.
                    case GenericArgumentKind::Lifetime: out += "'"; break;
                    case GenericArgumentKind::Type: out += describe(a.ty[0]); break;
                    case GenericArgumentKind::Const: out += "const"; break;
                    case GenericArgumentKind::AssocType: out += a.ident->text + "=" + describe(a.ty[0]); break;
                    case GenericArgumentKind::AssocConst: out += a.ident->text + "=const"; break;
                    case GenericArgumentKind::Constraint: out += a.ident->text + ":"; break;
                }
            }
            out += ">";
        } else if (seg.args_kind == PathArgsKind::Parenthesized) {
            const ParenthesizedArgs& p = seg.paren[0];
            out += "(";
            for (size_t j = 0; j < p.inputs.items.size(); ++j) out += (j > 0 ? "," : "") + describe(p.inputs.items[j]);
            out += ")";
            // An empty `output` means no written return type: `Fn(A) -> B` gives `Fn(A)->B`,
            // `Fn(A)` stays `Fn(A)`.
            if (!p.output.empty()) out += "->" + describe(p.output[0]);
        }
    }
    return out;
}

std::string describe_bounds(const base::Vec<TypeParamBound>& bounds) {
    std::string out;
    for (size_t i = 0; i < bounds.size(); ++i) {
        if (i > 0) out += "+";
        const TypeParamBound& b = bounds[i];
        // The lifetime test comes first; a bound that is neither a lifetime nor has a trait path
        // prints as `use`.
        out += b.is_lifetime ? "'" : b.trait_path ? describe_path(*b.trait_path) : "use";
    }
    return out;
}

std::string describe(const Type& ty) {
    // Joins only the element types, so two types that differ in anything else print alike.
    auto inner = [&](const char* name) {
        std::string out = std::string(name) + "(";
        for (size_t i = 0; i < ty.elems.size(); ++i) out += (i > 0 ? "," : "") + describe(ty.elems[i]);
        return out + ")";
    };
    switch (ty.kind) {
        case TypeKind::Array: return inner("Array");
        case TypeKind::Paren: return inner("Paren");
        case TypeKind::Ptr: return inner("Ptr");
        case TypeKind::Reference: return inner("Ref");
        case TypeKind::Slice: return inner("Slice");
        case TypeKind::Tuple: return inner("Tuple");
        case TypeKind::Path: {
            std::string out;
            if (ty.qself) out = "<" + describe(*ty.qself->ty) + "@" + std::to_string(ty.qself->position) + ">";
            // A type of kind Path must carry a path, since `value()` is taken without a test.
            return out + describe_path(ty.path.value());
        }
        case TypeKind::ImplTrait: return "Impl{" + describe_bounds(ty.bounds) + "}";
        case TypeKind::TraitObject: return "Dyn{" + describe_bounds(ty.bounds) + "}";
        case TypeKind::BareFn: return "Fn";
        case TypeKind::Infer: return "Infer";
        case TypeKind::Macro: return "Macro";
        case TypeKind::Never: return "Never";
        case TypeKind::Verbatim: return "Verbatim";
    }
    return "?";
}

}  // namespace testing_support
