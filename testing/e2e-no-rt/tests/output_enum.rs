//! Output enums declared by the select helper, used in real code.

use std::mem::size_of;

mod none {
    velkor::select_priv_declare_output_enum!(());
}
mod three {
    velkor::select_priv_declare_output_enum!((first second third));
}
// The branch count is the first group's trees, whatever its delimiter and
// whatever follows it.
mod eight {
    velkor::select_priv_declare_output_enum!([a b c d e f g h] (ignored));
}
mod nine {
    velkor::select_priv_declare_output_enum!({ a b c d e f g h (i j k) });
}
mod seventeen {
    velkor::select_priv_declare_output_enum!((1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 "17"));
}
mod thirty_three {
    velkor::select_priv_declare_output_enum!((a b c d e f g h i j k l m n o p q r s t u v w x y z : : ; , . = +));
}
mod sixty_four {
    velkor::select_priv_declare_output_enum!((
        a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a
        a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a a
    ));
}
// The second of two trees is a group nested 5,000 levels deep.
mod deep {
    include!(concat!(env!("OUT_DIR"), "/deep.rs"));
}

fn describe(out: three::Out<u32, &str, bool>) -> String {
    match out {
        three::Out::_0(n) => format!("first {n}"),
        three::Out::_1(s) => format!("second {s}"),
        three::Out::_2(b) => format!("third {b}"),
        three::Out::Disabled => "disabled".to_string(),
    }
}

#[test]
fn variants_are_built_and_matched() {
    assert_eq!(describe(three::Out::_0(7)), "first 7");
    assert_eq!(describe(three::Out::_1("x")), "second x");
    assert_eq!(describe(three::Out::_2(true)), "third true");
    assert_eq!(describe(three::Out::Disabled), "disabled");

    // With no branch, `Disabled` is the only variant.
    let only: none::Out = none::Out::Disabled;
    assert!(matches!(only, none::Out::Disabled));

    // The last of 64 variants is `_63`.
    type Wide = sixty_four::Out<
        (), (), (), (), (), (), (), (), (), (), (), (), (), (), (), (),
        (), (), (), (), (), (), (), (), (), (), (), (), (), (), (), (),
        (), (), (), (), (), (), (), (), (), (), (), (), (), (), (), (),
        (), (), (), (), (), (), (), (), (), (), (), (), (), (), (), u8,
    >;
    let last: Wide = sixty_four::Out::_63(9);
    assert!(matches!(last, sixty_four::Out::_63(9)));
}

#[test]
fn mask_has_a_bit_per_branch() {
    assert_eq!(size_of::<none::Mask>(), 1);
    assert_eq!(size_of::<three::Mask>(), 1);
    assert_eq!(size_of::<eight::Mask>(), 1);
    assert_eq!(size_of::<nine::Mask>(), 2);
    assert_eq!(size_of::<seventeen::Mask>(), 4);
    assert_eq!(size_of::<thirty_three::Mask>(), 8);
    assert_eq!(size_of::<sixty_four::Mask>(), 8);
    // Unsigned: the top bit of the mask is a branch, not a sign.
    assert_eq!(eight::Mask::MAX, u8::MAX);
    assert_eq!(thirty_three::Mask::MAX, u64::MAX);
}

#[test]
fn deeply_nested_input_expands() {
    assert_eq!(size_of::<deep::Mask>(), 1);
    let v: deep::Out<i8, i16> = deep::Out::_1(3);
    assert!(matches!(v, deep::Out::_1(3)));
}
