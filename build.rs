//! Compiles the C++ core (every `.cpp` under `src/`, the list CMake globs too)
//! into a static library and links it, with the C++ standard library, into
//! the proc-macro crate. Plain std only: the crate has no dependencies.
//!
//! The core is compiled as a few unity bundles rather than one unit per
//! source: each unit pays the standard headers and the shared inline and
//! template code again, which on a cold build costs more than parallelism
//! wins back. The bundles are generated in OUT_DIR and `#include` the sources
//! by absolute path; the whole core also compiles as one unit, so any grouping
//! is valid.
//!
//! This script is compiled on every cold build too, before anything else of
//! the crate: it avoids threads and keeps generic code to a minimum.

use std::env;
use std::fs::{self, File};
use std::path::{Path, PathBuf};
use std::process::{self, Child, Command, Stdio};

/// Estimated compile cost of a source: its size plus a fixed part (a fit of
/// each unit's own compile time against its size gives ~0.13 s per file and
/// ~5 ms per KB at -O0, i.e. a file weighs as much as ~26 KB of code).
const FILE_COST: u64 = 26_000;

/// Fixed cost of one more compiler process (driver, standard and project
/// headers, the inline and template code every unit emits again), in the
/// units of `FILE_COST`: measured ~0.2-0.35 s of CPU, i.e. ~50_000, counted
/// double here because on a runner of few cores that CPU is wall time too.
/// Gives 3 bundles when 3 or more jobs are granted, 2 with 2.
const UNIT_COST: u64 = 100_000;

fn main() {
    let root = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").unwrap_or_default());
    let src = root.join("src");
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").unwrap_or_default());

    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-env-changed=CXX");
    println!("cargo:rerun-if-env-changed=CXXFLAGS");
    println!("cargo:rerun-if-env-changed=AR");

    let mut sources = Vec::new();
    scan(&src, &mut sources);
    sources.sort_unstable();
    if sources.is_empty() {
        fail(&format!("no C++ sources found under {}", src.display()));
    }

    let (cxx, is_clang) = find_compiler();
    // -O0: -Og compiles the core 20% slower and -O1 twice as slow, which
    // every cold build pays. The few functions every expansion spends its
    // time in are optimised one by one instead (VK_HOT, src/base/vec.hpp).
    // CXXFLAGS come last, so that a level given there wins.
    let mut flags = vec!["-std=c++20".to_string(), "-O0".to_string(), "-fPIC".to_string()];
    if !is_clang {
        // g++ otherwise emits and calls std::move and std::forward at -O0.
        flags.push("-ffold-simple-inlines".to_string());
    }
    flags.push(format!("-I{}", src.display()));
    if let Ok(extra) = env::var("CXXFLAGS") {
        for flag in extra.split_whitespace() {
            flags.push(flag.to_string());
        }
    }

    let jobs: u64 = env::var("NUM_JOBS").ok().and_then(|n| n.parse().ok()).unwrap_or(1);
    let bundles = plan_bundles(&sources, jobs);
    // Not a cargo directive: it stays in the build's `output` file, where
    // bench/cold_build.sh reads how many jobs cargo granted.
    println!("velkor-macros: NUM_JOBS={jobs}, {} bundles of {} sources", bundles.len(), sources.len());

    let objects = compile_bundles(&cxx, &flags, &src, &sources, &bundles, &out_dir);

    let lib = out_dir.join("libvelkor_core.a");
    let _ = fs::remove_file(&lib); // `ar` would otherwise keep stale members
    let ar = env::var("AR").unwrap_or_else(|_| "ar".to_string());
    match Command::new(&ar).arg("crs").arg(&lib).args(&objects).status() {
        Ok(s) if s.success() => {}
        Ok(s) => fail(&format!("`{ar} crs` failed ({s})")),
        Err(e) => fail(&format!("cannot run the archiver `{ar}` ({e}); set AR to one")),
    }

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static=velkor_core");
    let macos = env::var("CARGO_CFG_TARGET_OS").map(|os| os == "macos").unwrap_or(false);
    println!("cargo:rustc-link-lib=dylib={}", if macos && is_clang { "c++" } else { "stdc++" });
}

/// Reports a failure in one line and stops the build.
fn fail(message: &str) -> ! {
    eprintln!("error: velkor-macros: {message}");
    process::exit(1);
}

/// Collects the `.cpp` files under `dir` into `sources`, and names every
/// source, header and directory for cargo to watch (a directory, so that new
/// files count).
fn scan(dir: &Path, sources: &mut Vec<PathBuf>) {
    let entries = match fs::read_dir(dir) {
        Ok(entries) => entries,
        Err(e) => fail(&format!("cannot read {}: {e}", dir.display())),
    };
    for entry in entries.flatten() {
        let path = entry.path();
        let watch = match path.extension().and_then(|e| e.to_str()) {
            _ if path.is_dir() => {
                scan(&path, sources);
                true
            }
            Some("cpp") => {
                sources.push(path.clone());
                true
            }
            Some("hpp" | "h" | "inc") => true,
            _ => false,
        };
        if watch {
            println!("cargo:rerun-if-changed={}", path.display());
        }
    }
}

/// Splits the sources (as indices) into bundles of about equal cost.
///
/// With `n` bundles the wall time is about `unit + total / n` and the CPU
/// time `n * unit + total`: going from `n - 1` to `n` bundles saves
/// `total / (n * (n - 1))` of wall for one more `unit` of CPU, so bundles are
/// added while the saving is the larger, and never beyond the jobs granted.
/// Sources are placed costliest first into the lightest bundle, and each
/// bundle lists its sources in path order: the grouping is deterministic.
fn plan_bundles(sources: &[PathBuf], jobs: u64) -> Vec<Vec<usize>> {
    let costs: Vec<u64> = sources.iter().map(|s| FILE_COST + fs::metadata(s).map(|m| m.len()).unwrap_or(0)).collect();
    let total: u64 = costs.iter().sum();
    let most = jobs.min(sources.len() as u64);
    let mut count = 1;
    while count < most && total / ((count + 1) * count) >= UNIT_COST {
        count += 1;
    }

    let mut order: Vec<usize> = (0..sources.len()).collect();
    order.sort_by_key(|&i| std::cmp::Reverse(costs[i]));
    let mut loads = vec![0u64; count as usize];
    let mut bundles = vec![Vec::new(); count as usize];
    for i in order {
        let mut lightest = 0;
        for b in 1..loads.len() {
            if loads[b] < loads[lightest] {
                lightest = b;
            }
        }
        loads[lightest] += costs[i];
        bundles[lightest].push(i);
    }
    for bundle in &mut bundles {
        bundle.sort_unstable();
    }
    bundles
}

/// `CXX` when set, else the first of `c++` and `g++` that runs; and whether
/// it is clang.
fn find_compiler() -> (String, bool) {
    let candidates = match env::var("CXX") {
        Ok(cxx) if !cxx.trim().is_empty() => vec![cxx],
        _ => vec!["c++".to_string(), "g++".to_string()],
    };
    for program in &candidates {
        if let Ok(out) = Command::new(program).arg("--version").output() {
            if out.status.success() {
                let is_clang = String::from_utf8_lossy(&out.stdout).contains("clang");
                return (program.clone(), is_clang);
            }
        }
    }
    fail(&format!(
        "no C++20 compiler found (tried `{}`); install g++ or clang++, or set CXX to one",
        candidates.join("`, `")
    ))
}

/// Writes each bundle's unit, starts every compile at once (there are never
/// more bundles than jobs) and waits for them all; the objects in bundle
/// order. Each compiler writes its diagnostics to a file beside its object,
/// so that no pipe fills while another compile is being waited on.
fn compile_bundles(
    cxx: &str,
    flags: &[String],
    src: &Path,
    sources: &[PathBuf],
    bundles: &[Vec<usize>],
    out_dir: &Path,
) -> Vec<PathBuf> {
    let mut running: Vec<Option<Child>> = Vec::new();
    let mut objects = Vec::new();
    let mut logs = Vec::new();
    for (n, members) in bundles.iter().enumerate() {
        let unit = out_dir.join(format!("bundle-{n}.cpp"));
        let mut text = String::new();
        for &i in members {
            text.push_str(&format!("#include \"{}\"\n", sources[i].display()));
        }
        if let Err(e) = fs::write(&unit, text) {
            fail(&format!("cannot write {}: {e}", unit.display()));
        }
        let log = out_dir.join(format!("bundle-{n}.log"));
        let stderr = match File::create(&log) {
            Ok(file) => file,
            Err(e) => fail(&format!("cannot create {}: {e}", log.display())),
        };
        let object = out_dir.join(format!("bundle-{n}.o"));
        let mut command = Command::new(cxx);
        command.args(flags).arg("-c").arg(&unit).arg("-o").arg(&object);
        running.push(command.stdout(Stdio::null()).stderr(stderr).spawn().ok());
        objects.push(object);
        logs.push(log);
    }

    let mut failed = Vec::new();
    for (n, child) in running.into_iter().enumerate() {
        let status = match child {
            Some(mut child) => child.wait().ok(),
            None => None,
        };
        if status.map(|s| s.success()).unwrap_or(false) {
            continue;
        }
        let mut names = String::new();
        for &i in &bundles[n] {
            let name = sources[i].strip_prefix(src).unwrap_or(&sources[i]);
            names.push_str(&format!(" src/{}", name.display()));
        }
        let diagnostics = fs::read_to_string(&logs[n]).unwrap_or_default();
        eprintln!("--- `{cxx}` on bundle {n} ({}):\n{diagnostics}", names.trim_start());
        failed.push(n.to_string());
    }
    if !failed.is_empty() {
        fail(&format!("the C++ compiler `{cxx}` failed on bundle {} (diagnostics above)", failed.join(", ")));
    }
    objects
}
