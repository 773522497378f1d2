// Prints the character properties the C++ tables need, as Rust's standard
// library computes them, one line per fact:
//   L <cp> <cp>...   to_lowercase of <cp> when it is not <cp> itself
//   I <cp>           Case_Ignorable (derived from str::to_lowercase's sigma rule)
//   C <cp>           Cased and not Case_Ignorable (the only case the rule reads)
//   E <cp>           char::escape_debug writes <cp> as \u{...}
fn final_sigma(s: &str) -> bool {
    s.to_lowercase().contains('ς')
}

fn main() {
    use std::fmt::Write;
    let mut out = String::new();
    for cp in 0u32..=0x10FFFF {
        let Some(c) = char::from_u32(cp) else { continue };
        let lower: Vec<char> = c.to_lowercase().collect();
        if lower.len() != 1 || lower[0] != c {
            write!(out, "L {:X}", cp).unwrap();
            for l in &lower {
                write!(out, " {:X}", *l as u32).unwrap();
            }
            out.push('\n');
        }
        if c != 'Σ' && c != 'ς' {
            // "AcΣ": final iff c is ignorable or cased; "AΣc": final iff c is
            // ignorable or not cased. Both hold only for an ignorable c.
            let before = final_sigma(&format!("A{c}Σ"));
            let after = final_sigma(&format!("AΣ{c}"));
            let ignorable = before && after;
            if ignorable {
                writeln!(out, "I {:X}", cp).unwrap();
            } else if before {
                writeln!(out, "C {:X}", cp).unwrap();
            }
        } else {
            // The probes cannot ask about the sigmas themselves: both are
            // cased letters.
            writeln!(out, "C {:X}", cp).unwrap();
        }
        if c.escape_debug().to_string().starts_with("\\u") {
            writeln!(out, "E {:X}", cp).unwrap();
        }
    }
    print!("{out}");
}
