// The probe that the run-pass tests stack under #[velkor::test] fails on
// groups rebuilt from their parts.

#[span_probe::rebuild]
#[span_probe::delimiters]
fn rebuilt(_x: u8) -> [u8; 1] {
    let v = vec![(1)];
    [v[0]]
}

fn main() {}
