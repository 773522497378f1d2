// Thousands of statements and deeply nested blocks (written by build.rs).
include!(concat!(env!("OUT_DIR"), "/large_main.rs"));
