mod out {
    velkor::select_priv_declare_output_enum!(a (b c));
}

fn main() {}
