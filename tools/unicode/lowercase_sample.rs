// Prints texts and Rust's `str::to_lowercase` of each, as hex UTF-8 pairs
// ("<text> <lowercase>" per line): every scalar value alone, then pseudo-random
// words built from the characters that matter to the final-sigma rule.
fn hex(s: &str) -> String {
    s.bytes().map(|b| format!("{b:02x}")).collect()
}

fn main() {
    let mut out = String::new();
    let mut line = |s: &str| {
        out.push_str(&hex(s));
        out.push(' ');
        out.push_str(&hex(&s.to_lowercase()));
        out.push('\n');
    };
    for cp in 0u32..=0x10FFFF {
        if let Some(c) = char::from_u32(cp) {
            line(&c.to_string());
        }
    }
    // Capital and small sigmas, cased letters, case-ignorable ones (apostrophe,
    // full stop, combining marks, modifier letters, format characters),
    // uncased ones and a few multi-character mappings.
    let pool: Vec<char> = "ΣΣΣσςAaΔδİIKꞫ'.:\u{301}\u{345}\u{2B0}\u{200D}\u{AD}\u{1F3FB} 1_-ǅǄᾈ日\u{10400}"
        .chars()
        .collect();
    let mut state: u64 = 0x9E37_79B9_7F4A_7C15;
    for _ in 0..200_000 {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        let len = 1 + (state % 7) as usize;
        let mut s = String::new();
        let mut r = state;
        for _ in 0..len {
            s.push(pool[(r % pool.len() as u64) as usize]);
            r /= pool.len() as u64;
        }
        line(&s);
    }
    print!("{out}");
}
