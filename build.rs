//! Compiles the C++ core (every `.cpp` under `src/`, the list CMake globs too)
//! into a static library and links it, with the C++ standard library, into
//! the proc-macro crate. Plain std only: the crate has no dependencies.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{Command, Output};
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;

fn main() {
    let root = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR is set by cargo"));
    let src = root.join("src");
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR is set by cargo"));

    println!("cargo:rerun-if-changed=build.rs");
    for var in ["CXX", "CXXFLAGS", "AR"] {
        println!("cargo:rerun-if-env-changed={var}");
    }

    let (sources, watched) = scan(&src);
    for path in &watched {
        println!("cargo:rerun-if-changed={}", path.display());
    }
    if sources.is_empty() {
        panic!("velkor-macros: no C++ sources found under {}", src.display());
    }

    let cxx = find_compiler();
    let mut flags: Vec<String> = ["-std=c++20", "-O2", "-fPIC"].iter().map(|s| s.to_string()).collect();
    flags.push(format!("-I{}", src.display()));
    if let Ok(extra) = env::var("CXXFLAGS") {
        flags.extend(extra.split_whitespace().map(str::to_string));
    }

    let objects = compile_all(&cxx, &flags, &src, &sources, &out_dir);

    let lib = out_dir.join("libvelkor_core.a");
    let _ = fs::remove_file(&lib); // `ar` would otherwise keep stale members
    let ar = env::var("AR").unwrap_or_else(|_| "ar".to_string());
    let status = Command::new(&ar).arg("crs").arg(&lib).args(&objects).status();
    match status {
        Ok(s) if s.success() => {}
        Ok(s) => panic!("velkor-macros: `{ar} crs` failed ({s})"),
        Err(e) => panic!("velkor-macros: cannot run the archiver `{ar}`: {e}"),
    }

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static=velkor_core");
    let target_os = env::var("CARGO_CFG_TARGET_OS").unwrap_or_default();
    let stdlib = if target_os == "macos" && cxx.is_clang { "c++" } else { "stdc++" };
    println!("cargo:rustc-link-lib=dylib={stdlib}");
}

/// The C++ sources under `dir`, sorted, and every path whose change must
/// rebuild them (sources, headers, and the directories, so that new files
/// count). Walks with an explicit stack.
fn scan(dir: &Path) -> (Vec<PathBuf>, Vec<PathBuf>) {
    let mut sources = Vec::new();
    let mut watched = Vec::new();
    let mut pending = vec![dir.to_path_buf()];
    while let Some(d) = pending.pop() {
        let entries = fs::read_dir(&d).unwrap_or_else(|e| panic!("velkor-macros: cannot read {}: {e}", d.display()));
        for entry in entries {
            let path = entry.expect("readable directory entry").path();
            if path.is_dir() {
                watched.push(path.clone());
                pending.push(path);
                continue;
            }
            match path.extension().and_then(|e| e.to_str()) {
                Some("cpp") => {
                    watched.push(path.clone());
                    sources.push(path);
                }
                Some("hpp") | Some("h") | Some("inc") => watched.push(path),
                _ => {}
            }
        }
    }
    sources.sort();
    watched.sort();
    (sources, watched)
}

struct Compiler {
    program: String,
    is_clang: bool,
}

/// `CXX` when set, else the first of `c++` and `g++` that runs.
fn find_compiler() -> Compiler {
    let candidates = match env::var("CXX") {
        Ok(cxx) if !cxx.trim().is_empty() => vec![cxx],
        _ => vec!["c++".to_string(), "g++".to_string()],
    };
    for program in &candidates {
        if let Ok(out) = Command::new(program).arg("--version").output() {
            if out.status.success() {
                let is_clang = String::from_utf8_lossy(&out.stdout).contains("clang");
                return Compiler { program: program.clone(), is_clang };
            }
        }
    }
    panic!("velkor-macros: no C++20 compiler found (tried {}); set CXX", candidates.join(", "));
}

/// Compiles every source in parallel, one job per core that cargo grants
/// (`NUM_JOBS`), and returns the objects in source order.
fn compile_all(cxx: &Compiler, flags: &[String], src: &Path, sources: &[PathBuf], out_dir: &Path) -> Vec<PathBuf> {
    let objects: Vec<PathBuf> = sources
        .iter()
        .enumerate()
        .map(|(i, s)| {
            let stem = s.file_stem().and_then(|x| x.to_str()).unwrap_or("tu");
            out_dir.join(format!("{i:03}-{stem}.o"))
        })
        .collect();
    let jobs = env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
        .or_else(|| thread::available_parallelism().ok().map(|n| n.get()))
        .unwrap_or(1)
        .clamp(1, sources.len());

    // Largest sources first: the longest compiles start at once instead of
    // trailing the others when there are more units than jobs.
    let mut order: Vec<usize> = (0..sources.len()).collect();
    order.sort_by_key(|&i| std::cmp::Reverse(fs::metadata(&sources[i]).map(|m| m.len()).unwrap_or(0)));

    let next = AtomicUsize::new(0);
    let failures: Mutex<Vec<(PathBuf, String)>> = Mutex::new(Vec::new());
    thread::scope(|scope| {
        for _ in 0..jobs {
            scope.spawn(|| {
                while let Some(&i) = order.get(next.fetch_add(1, Ordering::Relaxed)) {
                    if let Some(message) = compile_one(cxx, flags, &sources[i], &objects[i]) {
                        failures.lock().unwrap_or_else(|p| p.into_inner()).push((sources[i].clone(), message));
                    }
                }
            });
        }
    });

    let mut failures = failures.into_inner().unwrap_or_else(|p| p.into_inner());
    if !failures.is_empty() {
        failures.sort();
        let mut names = Vec::new();
        for (path, message) in &failures {
            let name = path.strip_prefix(src).unwrap_or(path).display().to_string();
            eprintln!("--- {} failed on src/{name}:\n{message}", cxx.program);
            names.push(format!("src/{name}"));
        }
        panic!("velkor-macros: the C++ compiler `{}` failed on {}", cxx.program, names.join(", "));
    }
    objects
}

/// Compiles one unit; the compiler's diagnostics when it fails.
fn compile_one(cxx: &Compiler, flags: &[String], source: &Path, object: &Path) -> Option<String> {
    let result = Command::new(&cxx.program).args(flags).arg("-c").arg(source).arg("-o").arg(object).output();
    match result {
        Ok(Output { status, stderr, .. }) if !status.success() => Some(String::from_utf8_lossy(&stderr).into_owned()),
        Ok(_) => None,
        Err(e) => Some(format!("cannot run `{}`: {e}", cxx.program)),
    }
}
