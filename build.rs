//! Compiles the C++ core (every `.cpp` under `src/`, the list CMake globs too)
//! into a static library and links it, with the C++ standard library, into
//! the proc-macro crate. Plain std only: the crate has no dependencies.
//!
//! The core is compiled as a few unity bundles rather than one unit per
//! source: each unit pays the standard headers and the shared templates
//! again, which on a cold build costs more than the parallelism wins back.
//! The bundles are generated in OUT_DIR and `#include` the sources by absolute
//! path; the whole core also compiles as one unit, so any grouping is valid.

use std::env;
use std::fs::{self, File};
use std::path::{Path, PathBuf};
use std::process::{Child, Command, Stdio};

/// Fixed cost of one more compiler process (driver start, standard and
/// project headers, templates instantiated again), in bytes of source that
/// compile in the same time. A bundle is added only while it saves more wall
/// time than it costs in CPU.
const UNIT_COST_BYTES: u64 = 14_000;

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
    let mut flags: Vec<String> = ["-std=c++20", "-O0", "-fPIC"].iter().map(|s| s.to_string()).collect();
    flags.push(format!("-I{}", src.display()));
    if let Ok(extra) = env::var("CXXFLAGS") {
        flags.extend(extra.split_whitespace().map(str::to_string));
    }

    let jobs = env::var("NUM_JOBS").ok().and_then(|n| n.parse::<usize>().ok()).unwrap_or(1).max(1);
    let bundles = plan_bundles(&sources, jobs);
    // Not a cargo directive: kept in the build's `output` file, where
    // bench/cold_build.sh reads how many jobs cargo granted.
    println!("velkor-macros: NUM_JOBS={jobs}, {} bundles of {} sources", bundles.len(), sources.len());

    let objects = compile_bundles(&cxx, &flags, &src, &sources, &bundles, &out_dir);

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

/// Splits the sources (as indices) into bundles of about equal size.
///
/// With `n` bundles the wall time is about `unit + total / n` and the CPU
/// time `n * unit + total`: going from `n - 1` to `n` saves
/// `total / (n * (n - 1))` of wall for one more `unit` of CPU, so bundles are
/// added while that saving is the larger, and never beyond the jobs granted.
/// Sizes are placed largest first into the lightest bundle; each bundle then
/// lists its sources in path order, so the grouping is deterministic.
fn plan_bundles(sources: &[PathBuf], jobs: usize) -> Vec<Vec<usize>> {
    let sizes: Vec<u64> = sources.iter().map(|s| fs::metadata(s).map(|m| m.len()).unwrap_or(0)).collect();
    let total: u64 = sizes.iter().sum();
    let mut count = 1;
    while count < jobs.min(sources.len()) {
        let next = (count + 1) as u64;
        if total / (next * (next - 1)) < UNIT_COST_BYTES {
            break;
        }
        count += 1;
    }

    let mut order: Vec<usize> = (0..sources.len()).collect();
    order.sort_by_key(|&i| std::cmp::Reverse(sizes[i]));
    let mut bundles: Vec<(u64, Vec<usize>)> = vec![(0, Vec::new()); count];
    for i in order {
        let lightest = bundles.iter_mut().min_by_key(|b| b.0).expect("at least one bundle");
        lightest.0 += sizes[i];
        lightest.1.push(i);
    }
    bundles
        .into_iter()
        .map(|(_, mut members)| {
            members.sort_unstable();
            members
        })
        .collect()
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
    panic!(
        "velkor-macros: no C++20 compiler found (tried {}); set CXX to one, e.g. CXX=g++ or CXX=clang++",
        candidates.join(", ")
    );
}

/// Writes each bundle's unit, starts every compile at once (there are never
/// more bundles than jobs) and waits for them all; the objects in bundle
/// order. Each compiler writes its diagnostics to a file beside its object,
/// so that no pipe fills while another compile is being waited on.
fn compile_bundles(
    cxx: &Compiler,
    flags: &[String],
    src: &Path,
    sources: &[PathBuf],
    bundles: &[Vec<usize>],
    out_dir: &Path,
) -> Vec<PathBuf> {
    let mut running: Vec<(usize, PathBuf, PathBuf, Child)> = Vec::new();
    let mut failures = Vec::new();
    for (n, members) in bundles.iter().enumerate() {
        let unit = out_dir.join(format!("bundle-{n}.cpp"));
        let object = out_dir.join(format!("bundle-{n}.o"));
        let log = out_dir.join(format!("bundle-{n}.log"));
        let mut text = String::new();
        for &i in members {
            text.push_str(&format!("#include \"{}\"\n", sources[i].display()));
        }
        fs::write(&unit, text).unwrap_or_else(|e| panic!("velkor-macros: cannot write {}: {e}", unit.display()));
        let stderr = File::create(&log).unwrap_or_else(|e| panic!("velkor-macros: cannot create {}: {e}", log.display()));
        let child = Command::new(&cxx.program)
            .args(flags)
            .arg("-c")
            .arg(&unit)
            .arg("-o")
            .arg(&object)
            .stdout(Stdio::null())
            .stderr(stderr)
            .spawn();
        match child {
            Ok(child) => running.push((n, object, log, child)),
            Err(e) => failures.push(format!("cannot run `{}`: {e}", cxx.program)),
        }
    }

    let mut objects = Vec::new();
    for (n, object, log, mut child) in running {
        match child.wait() {
            Ok(status) if status.success() => objects.push(object),
            result => {
                let names: Vec<String> = bundles[n]
                    .iter()
                    .map(|&i| format!("src/{}", sources[i].strip_prefix(src).unwrap_or(&sources[i]).display()))
                    .collect();
                let diagnostics = fs::read_to_string(&log).unwrap_or_default();
                let status = result.map(|s| s.to_string()).unwrap_or_else(|e| e.to_string());
                eprintln!("--- {} failed ({status}) on {}:\n{diagnostics}", cxx.program, names.join(", "));
                failures.push(names.join(", "));
            }
        }
    }
    if !failures.is_empty() {
        panic!("velkor-macros: the C++ compiler `{}` failed on {}", cxx.program, failures.join("; "));
    }
    objects
}
