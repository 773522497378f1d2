//! Patterns passed through `select_priv_clean_pattern!` in real `match` and
//! `let` code. Most of these compile only if the cleaning did exactly its
//! part: a `ref`, `mut` or `&mut` left in place, or one removed where it
//! should have stayed, is a type or borrow error.

// Parenthesised patterns are left as written, parentheses included.
#![allow(unused_parens)]

use velkor::select_priv_clean_pattern as clean;

#[derive(Debug)]
struct Pair {
    name: String,
    count: u32,
}

struct Wrap {
    f: (i32, i32),
}

// A declarative macro hands its `$p:pat` over as an invisible group.
macro_rules! forwarded {
    ($p:pat) => {
        velkor::select_priv_clean_pattern!($p)
    };
}

macro_rules! mutable {
    ($n:ident) => {
        mut $n
    };
}

#[test]
fn bindings_lose_ref_and_mut_and_borrow_through_the_reference() {
    let value = Some(String::from("abc"));
    // `Some(mut v)` would move the String out from behind the reference.
    match &value {
        clean!(Some(mut v)) => {
            let v: &String = v;
            assert_eq!(v, "abc");
        }
        _ => unreachable!(),
    }
    // `ref mut x` would make x a `&mut &i32`.
    let clean!(ref mut x) = &5;
    let x: &i32 = x;
    assert_eq!(*x, 5);

    let clean!(ref whole @ Some(mut inner)) = &Some(3u8) else { unreachable!() };
    let (whole, inner): (&Option<u8>, &u8) = (whole, inner);
    assert_eq!((whole, inner), (&Some(3), &3));
}

#[test]
fn mut_references_become_shared_ones() {
    // `&mut n` does not match a `&i32`.
    let clean!(&mut n) = &7;
    assert_eq!(n, 7);

    // Every level cleaning enters, down to the tuple inside a struct pattern.
    let array = [Wrap { f: (1, 2) }];
    let nested = Some(&array);
    if let clean!(Some(&mut [Wrap { f: (ref a, mut b) }])) = nested {
        let (a, b): (i32, i32) = (a, b);
        assert_eq!((a, b), (1, 2));
    } else {
        unreachable!();
    }
}

#[test]
fn struct_slice_tuple_and_alternative_elements() {
    let pair = Pair { name: "n".into(), count: 2 };
    let clean!(Pair { ref mut name, count: mut c }) = &pair;
    let (name, c): (&String, &u32) = (name, c);
    assert_eq!((name.as_str(), *c), ("n", 2));

    let numbers = [1, 2, 3];
    match &numbers[..] {
        clean!([first, ref mut rest @ ..]) => {
            let (first, rest): (&i32, &[i32]) = (first, rest);
            assert_eq!((*first, rest), (1, &[2, 3][..]));
        }
        _ => unreachable!(),
    }

    for value in [Ok::<u8, u8>(4), Err(5)] {
        match &(value,) {
            clean!((Ok(mut x) | Err(mut x),)) => {
                let x: &u8 = x;
                assert!(*x == 4 || *x == 5);
            }
        }
    }
}

#[test]
fn parenthesised_and_macro_patterns_stay_as_written() {
    let clean!((mut k)) = 1;
    k += 1;
    assert_eq!(k, 2);

    // `x @ (mut y)`: the `ref` goes, the parenthesised `mut` stays.
    let clean!(ref a @ (mut b)) = 5u8;
    b += 1;
    let a: u8 = a;
    assert_eq!((a, b), (5, 6));

    let clean!(mutable!(m)) = 1;
    m += 1;
    assert_eq!(m, 2);
}

#[test]
fn what_is_not_one_pattern_comes_back_unchanged() {
    // A top-level or-pattern is returned as written, `mut` markers included.
    let r: Result<String, String> = Ok("a".into());
    let clean!(Ok(mut s) | Err(mut s)) = r;
    s.push('b');
    assert_eq!(s, "ab");
}

#[test]
fn forwarded_patterns_are_cleaned_too() {
    match &Some(String::from("x")) {
        forwarded!(Some(ref mut s)) => {
            let s: &String = s;
            assert_eq!(s, "x");
        }
        _ => unreachable!(),
    }
    // One `$p:pat` holding alternatives is one pattern.
    match &Err::<u8, u8>(9) {
        forwarded!(Ok(mut v) | Err(mut v)) => {
            let v: &u8 = v;
            assert_eq!(*v, 9);
        }
    }
}
