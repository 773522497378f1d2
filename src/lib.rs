//! Procedural macros of the `velkor` async runtime.
//!
//! The macros' logic is C++ (the rest of `src/`, compiled by `build.rs`).
//! This crate root only declares the macros and carries token streams across
//! the C ABI: it flattens each input stream into byte records, calls the one C
//! entry point, and rebuilds a `TokenStream` from the records it gets back.
//! The record format is described in `src/tokens/wire.hpp`.
//!
//! Spans and tokens never leave this side. Index 0 stands for the call site;
//! then comes every input token tree sent, in pre-order (a group counted at
//! its opening), so input records need no span of their own. The groups
//! nested in an attribute's function body go without their contents, which
//! are then not counted: expansions hand them back whole. Output records name
//! a span by (site, location) index, resolved here with `located_at`, or
//! hand an input tree back by its index: the compiler gets its own literal
//! or group object, never a copy rebuilt from text.
//!
//! Both directions walk the nesting with explicit stacks: deep input must not
//! overflow the compiler's stack.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

// The macros' positions in the declaration table; the C++ side numbers them
// the same way (`MacroId` in src/lib.hpp).
const MAIN: u32 = 0;
const MAIN_RT: u32 = 1;
const TEST: u32 = 2;
const TEST_RT: u32 = 3;
const MAIN_FAIL: u32 = 4;
const TEST_FAIL: u32 = 5;
const SELECT_PRIV_DECLARE_OUTPUT_ENUM: u32 = 6;
const SELECT_PRIV_CLEAN_PATTERN: u32 = 7;

/// Marks an `async fn` as the entry point of a program that runs on a
/// `velkor` runtime.
///
/// The function loses its `async`: its body becomes a future that the
/// generated code blocks on, inside a runtime made with
/// `velkor::runtime::Builder`. With no options the runtime is the
/// multi-threaded one (this needs the runtime's `rt-multi-thread` feature).
///
/// # Options
///
/// Each option is written `name = literal`, at most once:
///
/// - `flavor`: `"multi_thread"` (the default), `"current_thread"`, or
///   `"local"` (a current-thread runtime built with `build_local`);
/// - `worker_threads`: a non-zero integer, the number of worker threads;
///   only with the `multi_thread` flavor;
/// - `start_paused`: `true` or `false`, whether the runtime's clock starts
///   paused; only with `current_thread` or `local`;
/// - `unhandled_panic`: `"ignore"` or `"shutdown_runtime"`, what a panic in a
///   spawned task does; only with `current_thread` or `local`;
/// - `name`: a string, the runtime's name;
/// - `crate`: a string holding the path under which the runtime library is
///   reached, for code that renames or re-exports it (default `velkor`).
///
/// Mistakes are compile errors at the offending tokens; the function is then
/// still emitted (on a current-thread runtime) so that no other errors
/// follow from it.
///
/// # Examples
///
/// ```ignore
/// #[velkor::main]
/// async fn main() {
///     println!("Hello from the runtime");
/// }
/// ```
///
/// ```ignore
/// #[velkor::main(flavor = "multi_thread", worker_threads = 4, name = "server")]
/// async fn main() -> std::io::Result<()> {
///     serve().await
/// }
/// ```
///
/// ```ignore
/// #[velkor::main(flavor = "current_thread", crate = "my_runtime::velkor")]
/// async fn main() {}
/// ```
///
/// A function named `main` may take no parameters.
#[proc_macro_attribute]
pub fn main(args: TokenStream, item: TokenStream) -> TokenStream {
    expand_item(MAIN, args, item)
}

/// `#[velkor::main]` for a runtime built without its `rt-multi-thread`
/// feature: the runtime exports it under the name `main` in that case.
///
/// The options and messages are those of [`macro@main`], and so is the default
/// flavor: a function that names no flavor, or `flavor = "multi_thread"`,
/// gets a compile error saying that the `rt-multi-thread` feature is
/// disabled. Choose a single-threaded flavor instead:
///
/// ```ignore
/// #[velkor::main(flavor = "current_thread")]
/// async fn main() {
///     println!("Hello from a current-thread runtime");
/// }
/// ```
///
/// ```ignore
/// #[velkor::main(flavor = "local", start_paused = true)]
/// async fn main() {}
/// ```
#[proc_macro_attribute]
pub fn main_rt(args: TokenStream, item: TokenStream) -> TokenStream {
    expand_item(MAIN_RT, args, item)
}

/// Marks an `async fn` as a test that runs on a `velkor` runtime.
///
/// The function becomes an ordinary `#[test]` function that builds a runtime
/// and blocks on its body. With no options the runtime is a current-thread
/// one.
///
/// # Options
///
/// The same as [`macro@main`]'s: `flavor` (`"current_thread"`, the default,
/// `"multi_thread"` or `"local"`), `worker_threads` (only with
/// `multi_thread`), `start_paused` and `unhandled_panic` (only with
/// `current_thread` or `local`), `name` and `crate`, each written
/// `name = literal` at most once.
///
/// Put no other test attribute (`#[test]`) on the function: this one already
/// makes it a test.
///
/// # Examples
///
/// ```ignore
/// #[velkor::test]
/// async fn adds() {
///     assert_eq!(2 + 2, 4);
/// }
/// ```
///
/// ```ignore
/// #[velkor::test(flavor = "multi_thread", worker_threads = 2)]
/// async fn runs_on_two_workers() {}
/// ```
///
/// ```ignore
/// #[velkor::test(start_paused = true, unhandled_panic = "shutdown_runtime")]
/// async fn timers_advance_by_themselves() {}
/// ```
#[proc_macro_attribute]
pub fn test(args: TokenStream, item: TokenStream) -> TokenStream {
    expand_item(TEST, args, item)
}

/// `#[velkor::test]` for a runtime built without its `rt-multi-thread`
/// feature: the runtime exports it under the name `test` in that case.
///
/// The options, messages and the current-thread default are those of
/// [`macro@test`]; `flavor = "multi_thread"` gets a compile error saying that
/// the `rt-multi-thread` feature is needed.
///
/// ```ignore
/// #[velkor::test]
/// async fn works_on_current_thread() {}
/// ```
///
/// ```ignore
/// #[velkor::test(flavor = "local")]
/// async fn works_on_a_local_runtime() {}
/// ```
#[proc_macro_attribute]
pub fn test_rt(args: TokenStream, item: TokenStream) -> TokenStream {
    expand_item(TEST_RT, args, item)
}

/// Stands in for `#[velkor::main]` when the runtime is built without its `rt`
/// and `rt-multi-thread` features: every use fails with the compile error
/// `The #[velkor::main] macro requires rt or rt-multi-thread.`
#[proc_macro_attribute]
pub fn main_fail(_args: TokenStream, _item: TokenStream) -> TokenStream {
    // The inputs are dropped unread: the error replaces the item.
    expand(MAIN_FAIL, [])
}

/// Stands in for `#[velkor::test]` when the runtime is built without its `rt`
/// and `rt-multi-thread` features: every use fails with the compile error
/// `The #[velkor::test] macro requires rt or rt-multi-thread.`
#[proc_macro_attribute]
pub fn test_fail(_args: TokenStream, _item: TokenStream) -> TokenStream {
    expand(TEST_FAIL, [])
}

/// Implementation detail of the `select!` macro. This macro is **not** intended
/// to be used as part of the public API and is permitted to change.
#[proc_macro]
pub fn select_priv_declare_output_enum(input: TokenStream) -> TokenStream {
    // The helper counts the trees of the input's first group and reads
    // nothing else: only that much is converted.
    let mut wire = Wire::new(1);
    wire.flatten_first_group_shallow(&input);
    wire.expand(SELECT_PRIV_DECLARE_OUTPUT_ENUM, input)
}

/// Implementation detail of the `select!` macro. This macro is **not** intended
/// to be used as part of the public API and is permitted to change.
#[proc_macro]
pub fn select_priv_clean_pattern(input: TokenStream) -> TokenStream {
    expand(SELECT_PRIV_CLEAN_PATTERN, [input])
}

// ---------------------------------------------------------------- the C side

#[repr(C)]
struct VkExpansion {
    status: u32,
    data: *const u8,
    len: usize,
    handle: *mut core::ffi::c_void,
}

const VK_OUTPUT: u32 = 0;
const VK_ECHO: u32 = 1;
const VK_FAILURE: u32 = 2;
const VK_RETRY: u32 = 3;

extern "C" {
    fn velkor_macros_expand(macro_id: u32, input: *const u8, input_len: usize) -> VkExpansion;
    fn velkor_macros_free(handle: *mut core::ffi::c_void);
}

/// Runs macro `id` of the C++ core over `inputs` (an attribute's arguments
/// and item, or a function-like macro's one input).
fn expand<const N: usize>(id: u32, inputs: [TokenStream; N]) -> TokenStream {
    let mut wire = Wire::new(N as u32);
    for input in &inputs {
        wire.flatten(input);
    }
    // The stream to echo: an attribute's item, a function-like macro's input.
    wire.expand(id, inputs.into_iter().last().unwrap_or_default())
}

/// Runs attribute `id` over `args` and `item`, first with the groups nested
/// in the item's body sent without their contents, which expansions only
/// copy; the core asks for a second call with everything if it needed them.
fn expand_item(id: u32, args: TokenStream, item: TokenStream) -> TokenStream {
    let mut wire = Wire::new(2);
    wire.flatten(&args);
    wire.flatten_item(&item);
    match wire.call(id) {
        Outcome::Stream(stream) => stream,
        Outcome::Echo => item,
        Outcome::Retry => expand(id, [args, item]),
    }
}

enum Outcome {
    Stream(TokenStream),
    Echo,
    Retry,
}

/// One call's input records and the input trees they number.
///
/// Records are written into `buf[..len]` byte by byte at plain indices; the
/// rest of `buf` is zeroed room. Cargo builds proc macros unoptimised, where
/// a `Vec::push` is a chain of calls, while a store through a boxed slice
/// is a few instructions, the bounds check included.
struct Wire {
    buf: Box<[u8]>,
    len: usize,
    /// Input tree `k` (span index `k + 1`; index 0 is the call site).
    trees: Vec<TokenTree>,
}

impl Wire {
    fn new(streams: u32) -> Wire {
        // Room for the records of a typical function and its trees; larger
        // input grows them by doubling.
        let mut wire = Wire { buf: vec![0; 1024].into_boxed_slice(), len: 0, trees: Vec::with_capacity(256) };
        put_u32(wire.room(4), 0, streams);
        wire.len = 4;
        wire
    }

    /// The buffer, with at least `n` bytes of room after the records.
    #[inline(always)]
    fn room(&mut self, n: usize) -> &mut [u8] {
        if self.buf.len() - self.len < n {
            self.grow(n);
        }
        &mut self.buf
    }

    #[cold]
    fn grow(&mut self, n: usize) {
        let size = (self.len + n).max(2 * self.buf.len());
        let mut buf = std::mem::take(&mut self.buf).into_vec();
        buf.resize(size, 0);
        self.buf = buf.into_boxed_slice();
    }

    fn expand(self, id: u32, echo: TokenStream) -> TokenStream {
        match self.call(id) {
            Outcome::Stream(stream) => stream,
            Outcome::Echo => echo,
            // Only groups sent without their contents make the core ask.
            Outcome::Retry => panic!("velkor-macros: the core asked again for whole groups"),
        }
    }

    fn call(self, id: u32) -> Outcome {
        let input = &self.buf[..self.len];
        // SAFETY: `input` is valid for reads of `input.len()` bytes for the
        // duration of the call; the C entry point catches every C++ exception.
        let result = unsafe { velkor_macros_expand(id, input.as_ptr(), input.len()) };
        let bytes: &[u8] = if result.len == 0 || result.data.is_null() {
            &[]
        } else {
            // SAFETY: the core hands out `len` readable bytes at `data`, owned
            // by `handle` and left untouched until `velkor_macros_free` below.
            unsafe { std::slice::from_raw_parts(result.data, result.len) }
        };
        let outcome = match result.status {
            VK_OUTPUT => rebuild(bytes, &self.trees)
                .map(Outcome::Stream)
                .map_err(|e| format!("velkor-macros: malformed output: {e}")),
            VK_ECHO => Ok(Outcome::Echo),
            VK_RETRY => Ok(Outcome::Retry),
            VK_FAILURE => Err(String::from_utf8_lossy(bytes).into_owned()),
            other => Err(format!("velkor-macros: unknown status {other}")),
        };
        // SAFETY: `handle` came from this call's result and is freed once; the
        // borrowed `bytes` are not used after this point.
        unsafe { velkor_macros_free(result.handle) };
        match outcome {
            Ok(outcome) => outcome,
            Err(message) => panic!("{}", message),
        }
    }
}

impl std::fmt::Write for Wire {
    fn write_str(&mut self, s: &str) -> std::fmt::Result {
        let (at, n) = (self.len, s.len());
        self.room(n)[at..at + n].copy_from_slice(s.as_bytes());
        self.len += n;
        Ok(())
    }
}

// ---------------------------------------------------------------- the wire

const TAG_GROUP_OPEN: u8 = 0;
const TAG_GROUP_CLOSE: u8 = 1;
const TAG_IDENT: u8 = 2;
const TAG_PUNCT_ALONE: u8 = 3;
const TAG_PUNCT_JOINT: u8 = 4;
const TAG_LITERAL: u8 = 5;
const TAG_REUSE: u8 = 6;
const TAG_OPAQUE: u8 = 7;

#[inline(always)]
fn delimiter_code(d: Delimiter) -> u8 {
    match d {
        Delimiter::Parenthesis => 0,
        Delimiter::Brace => 1,
        Delimiter::Bracket => 2,
        Delimiter::None => 3,
    }
}

/// Little-endian `v` at `out[at..at + 4]`.
#[inline(always)]
fn put_u32(out: &mut [u8], at: usize, v: u32) {
    out[at] = v as u8;
    out[at + 1] = (v >> 8) as u8;
    out[at + 2] = (v >> 16) as u8;
    out[at + 3] = (v >> 24) as u8;
}

impl Wire {
    /// Appends one stream: its first span index, its byte length, its records.
    fn flatten(&mut self, stream: &TokenStream) {
        let len_at = self.begin_stream();
        self.put_stream(stream.clone());
        self.end_stream(len_at);
    }

    /// Appends an attribute's item, its body (the last tree, when a brace
    /// group) with the groups inside it as Opaque records: no contents, no
    /// span indices for them. An invisible group and the brackets after `#`
    /// or `!` go whole: the core reads attributes and forwarded fragments.
    fn flatten_item(&mut self, item: &TokenStream) {
        let len_at = self.begin_stream();
        let mut top: Vec<TokenTree> = item.clone().into_iter().collect();
        let body = match top.last() {
            Some(TokenTree::Group(g)) if g.delimiter() == Delimiter::Brace => top.pop(),
            _ => None,
        };
        for tree in top {
            self.put_whole(tree);
        }
        if let Some(inner) = body.and_then(|body| self.put_tree(body)) {
            let mut after_hash_or_bang = false;
            for tree in inner {
                let opaque = match &tree {
                    TokenTree::Group(g) => match g.delimiter() {
                        Delimiter::None => None,
                        Delimiter::Bracket if after_hash_or_bang => None,
                        d => Some(d),
                    },
                    _ => None,
                };
                after_hash_or_bang = matches!(&tree, TokenTree::Punct(p) if matches!(p.as_char(), '#' | '!'));
                match opaque {
                    Some(d) => {
                        self.put_pair(TAG_OPAQUE, delimiter_code(d));
                        self.trees.push(tree);
                    }
                    None => self.put_whole(tree),
                }
            }
            self.put_byte(TAG_GROUP_CLOSE);
        }
        self.end_stream(len_at);
    }

    /// Records one tree and everything it holds.
    fn put_whole(&mut self, tree: TokenTree) {
        if let Some(inner) = self.put_tree(tree) {
            self.put_stream(inner);
            self.put_byte(TAG_GROUP_CLOSE);
        }
    }

    /// Records a stream's trees and everything they hold.
    fn put_stream(&mut self, stream: TokenStream) {
        // The trees left in the innermost open group, and in its parents.
        let mut trees = stream.into_iter();
        let mut parents = Vec::new();
        loop {
            let Some(tree) = trees.next() else {
                let Some(parent) = parents.pop() else { break };
                trees = parent;
                self.put_byte(TAG_GROUP_CLOSE);
                continue;
            };
            if let Some(inner) = self.put_tree(tree) {
                parents.push(std::mem::replace(&mut trees, inner.into_iter()));
            }
        }
    }

    /// Appends a stream of the input's first tree only, and of a group's
    /// contents only their top level: nested groups go as empty groups.
    fn flatten_first_group_shallow(&mut self, stream: &TokenStream) {
        let len_at = self.begin_stream();
        if let Some(first) = stream.clone().into_iter().next() {
            if let Some(inner) = self.put_tree(first) {
                for tree in inner {
                    if self.put_tree(tree).is_some() {
                        self.put_byte(TAG_GROUP_CLOSE);
                    }
                }
                self.put_byte(TAG_GROUP_CLOSE);
            }
        }
        self.end_stream(len_at);
    }

    fn begin_stream(&mut self) -> usize {
        let first_span = self.trees.len() as u32 + 1;
        let at = self.len;
        put_u32(self.room(8), at, first_span);
        self.len += 8;
        self.len - 4
    }

    fn end_stream(&mut self, len_at: usize) {
        let len = (self.len - len_at - 4) as u32;
        put_u32(&mut self.buf, len_at, len);
    }

    #[inline(always)]
    fn put_byte(&mut self, byte: u8) {
        let at = self.len;
        self.room(1)[at] = byte;
        self.len += 1;
    }

    /// A tag and its one byte of payload.
    #[inline(always)]
    fn put_pair(&mut self, tag: u8, byte: u8) {
        let at = self.len;
        let out = self.room(2);
        out[at] = tag;
        out[at + 1] = byte;
        self.len += 2;
    }

    /// A tag, then a length to be filled in by `end_text` once the text is
    /// written (by `fmt::write` into `self`: no `String` per token).
    #[inline(always)]
    fn begin_text(&mut self, tag: u8) -> usize {
        let at = self.len;
        self.room(5)[at] = tag;
        self.len += 5;
        self.len
    }

    #[inline(always)]
    fn end_text(&mut self, start: usize) {
        let len = (self.len - start) as u32;
        put_u32(&mut self.buf, start - 4, len);
    }

    /// Records one tree (a group's opening only) and keeps it; a group's
    /// contents are returned for the caller to record.
    #[inline(always)]
    fn put_tree(&mut self, tree: TokenTree) -> Option<TokenStream> {
        let inner = match &tree {
            TokenTree::Group(g) => {
                self.put_pair(TAG_GROUP_OPEN, delimiter_code(g.delimiter()));
                Some(g.stream())
            }
            TokenTree::Punct(p) => {
                let tag = match p.spacing() {
                    Spacing::Joint => TAG_PUNCT_JOINT,
                    Spacing::Alone => TAG_PUNCT_ALONE,
                };
                // The compiler's punct characters are all ASCII.
                self.put_pair(tag, p.as_char() as u8);
                None
            }
            // Written with `fmt::write` directly: `to_string` would allocate a
            // `String` per token, `write!` adds a layer of unoptimised glue.
            // An identifier's text keeps a raw identifier's `r#`.
            TokenTree::Ident(i) => {
                let start = self.begin_text(TAG_IDENT);
                let _ = std::fmt::write(self, format_args!("{i}")); // writing to `self` cannot fail
                self.end_text(start);
                None
            }
            TokenTree::Literal(l) => {
                let start = self.begin_text(TAG_LITERAL);
                let _ = std::fmt::write(self, format_args!("{l}"));
                self.end_text(start);
                None
            }
        };
        self.trees.push(tree);
        inner
    }
}

/// Little-endian `u32` of four bytes.
///
/// Plain casts and shifts, inlined: the adapter runs inside the user's
/// compiler built without optimisation (cargo's default for proc macros),
/// where every helper call per token shows in the compile time;
/// `inline(always)` is honoured even there.
#[inline(always)]
fn le_u32(b0: u8, b1: u8, b2: u8, b3: u8) -> u32 {
    b0 as u32 | (b1 as u32) << 8 | (b2 as u32) << 16 | (b3 as u32) << 24
}

/// Rebuilds the output stream; groups are completed on an explicit stack.
///
/// Records are split off with slice patterns, which unoptimised code does
/// without a call or a bounds check per field. The last relocated span is
/// kept: a run of tokens at one `located_at` span asks the compiler once.
fn rebuild(bytes: &[u8], inputs: &[TokenTree]) -> Result<TokenStream, String> {
    let call_site = Span::call_site();
    const TRUNCATED: &str = "truncated record";
    // The trees of every open group, innermost last, after those of the top
    // level; each open group's delimiter, span and where its trees start.
    // A record takes at least 5 bytes: the guess leaves room for typical
    // output without growing.
    let mut trees: Vec<TokenTree> = Vec::with_capacity(bytes.len() / 8);
    let mut open: Vec<(Delimiter, Span, usize)> = Vec::new();
    let mut relocated: Option<(usize, usize, Span)> = None;
    let mut rest = bytes;
    while let [tag, tail @ ..] = rest {
        let tag = *tag;
        rest = tail;
        if tag == TAG_GROUP_CLOSE {
            let Some((delimiter, span, start)) = open.pop() else {
                return Err("unbalanced group close".into());
            };
            // Empty groups (an empty parameter list, `()`) skip the collecting.
            let stream = if start == trees.len() { TokenStream::new() } else { trees.drain(start..).collect() };
            let mut group = Group::new(delimiter, stream);
            group.set_span(span);
            trees.push(TokenTree::Group(group));
            continue;
        }
        if tag == TAG_REUSE {
            let [b0, b1, b2, b3, tail @ ..] = rest else {
                return Err(TRUNCATED.into());
            };
            rest = tail;
            let index = le_u32(*b0, *b1, *b2, *b3) as usize;
            if index == 0 || index > inputs.len() {
                return Err("reused tree out of range".into());
            }
            trees.push(inputs[index - 1].clone());
            continue;
        }
        // Every other record: the tag, two span indices, at least one byte.
        let [s0, s1, s2, s3, l0, l1, l2, l3, first, tail @ ..] = rest else {
            return Err(TRUNCATED.into());
        };
        rest = tail;
        let site = le_u32(*s0, *s1, *s2, *s3) as usize;
        let loc = le_u32(*l0, *l1, *l2, *l3) as usize;
        if site > inputs.len() || loc > inputs.len() {
            return Err("span index out of range".into());
        }
        let span = if site == loc {
            if site == 0 {
                call_site
            } else {
                inputs[site - 1].span()
            }
        } else {
            match relocated {
                Some((s, l, span)) if s == site && l == loc => span,
                _ => {
                    let at = |index: usize| if index == 0 { call_site } else { inputs[index - 1].span() };
                    let span = at(site).located_at(at(loc));
                    relocated = Some((site, loc, span));
                    span
                }
            }
        };
        match tag {
            TAG_GROUP_OPEN => {
                let delimiter = match *first {
                    0 => Delimiter::Parenthesis,
                    1 => Delimiter::Brace,
                    2 => Delimiter::Bracket,
                    3 => Delimiter::None,
                    _ => return Err("bad delimiter".into()),
                };
                open.push((delimiter, span, trees.len()));
            }
            TAG_PUNCT_ALONE | TAG_PUNCT_JOINT => {
                let spacing = if tag == TAG_PUNCT_JOINT { Spacing::Joint } else { Spacing::Alone };
                let mut punct = Punct::new(*first as char, spacing);
                punct.set_span(span);
                trees.push(TokenTree::Punct(punct));
            }
            TAG_IDENT | TAG_LITERAL => {
                let [n1, n2, n3, tail @ ..] = rest else {
                    return Err(TRUNCATED.into());
                };
                let text_len = le_u32(*first, *n1, *n2, *n3) as usize;
                let Some(text) = tail.get(..text_len) else {
                    return Err("truncated text".into());
                };
                rest = &tail[text_len..];
                if tag == TAG_IDENT {
                    let ident = match text {
                        [b'r', b'#', name @ ..] if !name.is_empty() => match std::str::from_utf8(name) {
                            Ok(name) => Ident::new_raw(name, span),
                            Err(_) => return Err("text is not UTF-8".into()),
                        },
                        _ => match std::str::from_utf8(text) {
                            Ok(text) => Ident::new(text, span),
                            Err(_) => return Err("text is not UTF-8".into()),
                        },
                    };
                    trees.push(TokenTree::Ident(ident));
                } else {
                    let Ok(text) = std::str::from_utf8(text) else {
                        return Err("text is not UTF-8".into());
                    };
                    let Ok(mut literal) = text.parse::<Literal>() else {
                        return Err(format!("invalid literal `{text}`"));
                    };
                    literal.set_span(span);
                    trees.push(TokenTree::Literal(literal));
                }
            }
            _ => return Err(format!("unknown tag {tag}")),
        }
    }
    if !open.is_empty() {
        return Err("unclosed group".into());
    }
    Ok(trees.into_iter().collect())
}
