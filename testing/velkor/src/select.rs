//! `select!`: waits on several futures at once and runs the handler of the
//! first branch whose future completes with a value that matches the
//! branch's pattern.
//!
//! ```ignore
//! velkor::select! {
//!     Some(v) = first => v,
//!     ref mut s = second => { s.push('!'); s.len() }
//!     else => 0,
//! }
//! ```
//!
//! Branches are polled in order. A branch whose value does not match its
//! pattern is disabled (never polled again) and the others go on; once every
//! branch is disabled the `else` handler runs (without one, `select!`
//! panics). The output enum and its `Mask` come from
//! `select_priv_declare_output_enum`; the pattern is tested against a
//! reference to the value through `select_priv_clean_pattern`, so a `ref`,
//! `mut` or `&mut` in it neither moves the value nor fails to borrow it.

/// Waits on the branches' futures until one completes with a value that
/// matches its pattern, then runs that branch's handler with the pattern's
/// bindings. See the module documentation.
#[macro_export]
macro_rules! select {
    ($($branches:tt)*) => {
        $crate::__select_branches!(
            ()
            (_0 0 _1 1 _2 2 _3 3 _4 4 _5 5 _6 6 _7 7 _8 8 _9 9 _10 10 _11 11 _12 12 _13 13 _14 14 _15 15
             _16 16 _17 17 _18 18 _19 19 _20 20 _21 21 _22 22 _23 23 _24 24 _25 25 _26 26 _27 27 _28 28
             _29 29 _30 30 _31 31 _32 32 _33 33 _34 34 _35 35 _36 36 _37 37 _38 38 _39 39 _40 40 _41 41
             _42 42 _43 43 _44 44 _45 45 _46 46 _47 47 _48 48 _49 49 _50 50 _51 51 _52 52 _53 53 _54 54
             _55 55 _56 56 _57 57 _58 58 _59 59 _60 60 _61 61 _62 62 _63 63)
            $($branches)*
        )
    };
}

/// Reads the branches one at a time, giving each the next variant name and
/// index: `[variant index pattern future {handler}]`.
#[doc(hidden)]
#[macro_export]
macro_rules! __select_branches {
    (($($done:tt)*) ($($names:tt)*) else => $else:expr $(,)?) => {
        $crate::__select_expand!(($($done)*) $else)
    };
    (($($done:tt)*) ($($names:tt)*)) => {
        $crate::__select_expand!(($($done)*) ::core::panic!("select!: every branch is disabled and there is no `else`"))
    };
    // The comma after a block handler is optional.
    (($($done:tt)*) ($($names:tt)*) , $($rest:tt)*) => {
        $crate::__select_branches!(($($done)*) ($($names)*) $($rest)*)
    };
    (($($done:tt)*) ($v:ident $i:tt $($names:tt)*) $p:pat = $f:expr => $h:block $($rest:tt)*) => {
        $crate::__select_branches!(($($done)* [$v $i $p $f $h]) ($($names)*) $($rest)*)
    };
    (($($done:tt)*) ($v:ident $i:tt $($names:tt)*) $p:pat = $f:expr => $h:expr $(, $($rest:tt)*)?) => {
        $crate::__select_branches!(($($done)* [$v $i $p $f { $h }]) ($($names)*) $($($rest)*)?)
    };
    (($($done:tt)*) () $($rest:tt)*) => {
        ::core::compile_error!("select!: at most 64 branches")
    };
}

#[doc(hidden)]
#[macro_export]
macro_rules! __select_expand {
    (($([$v:ident $i:tt $p:tt $f:tt $h:tt])*) $else:expr) => {{
        mod __select_util {
            $crate::select_priv_declare_output_enum!(($($v)*));
        }
        // Unused when there is no branch but `else`.
        #[allow(unused_mut, unused_variables)]
        let mut __futures = ::core::pin::pin!(($($f,)*));
        #[allow(unused_mut)]
        let mut __disabled: __select_util::Mask = 0;
        // Mutable for a `ref mut` binding of the winning branch.
        #[allow(unused_mut)]
        let mut __output = ::core::future::poll_fn(|__cx| {
            let _ = &__cx;
            let mut __pending = false;
            $(
                if __disabled & (1 << $i) == 0 {
                    // SAFETY: the future is never moved out of the pinned
                    // tuple; this only projects the pin to one field.
                    let __fut = unsafe { __futures.as_mut().map_unchecked_mut(|__t| &mut __t.$i) };
                    match ::core::future::Future::poll(__fut, __cx) {
                        ::core::task::Poll::Ready(__value) => {
                            #[allow(unused_variables, unreachable_patterns)]
                            let __matches = match &__value {
                                $crate::select_priv_clean_pattern!($p) => true,
                                _ => false,
                            };
                            if __matches {
                                return ::core::task::Poll::Ready(__select_util::Out::$v(__value));
                            }
                            __disabled |= 1 << $i;
                        }
                        ::core::task::Poll::Pending => __pending = true,
                    }
                }
            )*
            if __pending {
                ::core::task::Poll::Pending
            } else {
                ::core::task::Poll::Ready(__select_util::Out::Disabled)
            }
        })
        .await;
        match __output {
            $(__select_util::Out::$v($p) => $h,)*
            __select_util::Out::Disabled => $else,
            #[allow(unreachable_patterns)]
            _ => ::core::unreachable!("select!: a branch's value no longer matches its pattern"),
        }
    }};
}
