"""The pattern helper's crates for run.py: N functions, each matching a value
against one `select!`-style branch pattern.

  pattern_macro     the pattern through `select_priv_clean_pattern!`;
  pattern_identity  the pattern cleaned by hand, through a function-like macro
                    that returns its input unchanged (identity::identity_fn);
  pattern_plain     the pattern cleaned by hand, no macro.
"""

# (as written in a branch, cleaned by hand, the matched type, what the arm computes)
PATTERNS = [
    ("Some((ref mut n, mut s))", "Some((n, s))", "&Option<(u64, String)>", "*n as usize + s.len()"),
    ("(Ok(mut v) | Err(mut v),)", "(Ok(v) | Err(v),)", "&(Result<u64, u64>,)", "*v as usize"),
    ("[first, ref mut rest @ ..]", "[first, rest @ ..]", "&[u64]", "*first as usize + rest.len()"),
    ("::std::ops::Range { start: ref mut s, end: mut e }", "::std::ops::Range { start: s, end: e }",
     "&::std::ops::Range<u64>", "(*e - *s) as usize"),
    ("&mut (a, ref b, mut c)", "&(a, b, c)", "&(u64, u64, u64)", "(a + b + c) as usize"),
]


def pattern_fn(i, wrap):
    written, cleaned, ty, arm = PATTERNS[i % len(PATTERNS)]
    pattern = wrap(written, cleaned)
    return (f"#[allow(unreachable_patterns, unused_variables)]\npub fn p_{i}(v: {ty}) -> usize {{\n"
            f"    match v {{\n        {pattern} => {arm} + {i},\n        _ => 0,\n    }}\n}}\n")


VARIANTS = {
    "pattern_macro": (lambda i: pattern_fn(i, lambda w, c: f"velkor::select_priv_clean_pattern!({w})"), False),
    "pattern_identity": (lambda i: pattern_fn(i, lambda w, c: f"identity::identity_fn!({c})"), False),
    "pattern_plain": (lambda i: pattern_fn(i, lambda w, c: c), False),
}
