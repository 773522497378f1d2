// Parsing what the entry attributes read of a function: a typical 40-line
// `async fn` item, lexed once, then its outer attributes, visibility,
// signature (generics, where clause) and body group parsed again and again.
#include <benchmark/benchmark.h>

#include <string>

#include "select/clean_pattern.hpp"
#include "std_str.hpp"
#include "syntax/ast.hpp"
#include "tokens/lexer.hpp"
#include "tokens/wire.hpp"

namespace {

constexpr const char* async_fn_item = R"(/// Serves one connection until the peer hangs up or the deadline passes.
///
/// Frames are read in order; a malformed frame ends the session.
#[doc(alias = "handle")]
#[allow(clippy::too_many_arguments, dead_code)]
#[cfg_attr(feature = "tracing", instrument(skip(self, io), fields(peer = %peer)))]
#[must_use = "the session result says why it ended"]
pub(crate) async fn serve_connection<'a, S, C: Codec + Send + 'static, const N: usize>(
    &'a mut self,
    #[allow(unused)] mut io: S,
    (peer, port): (std::net::IpAddr, u16),
    codec: &mut C,
    deadline: Option<std::time::Instant>,
    on_frame: impl FnMut(&C::Frame) -> Result<(), Error> + Send,
) -> Result<Summary<'a, N>, Box<dyn std::error::Error + Send + Sync + 'static>>
where
    S: AsyncRead + AsyncWrite + Unpin + Send + 'a,
    C::Frame: Clone + std::fmt::Debug,
    for<'b> &'b S: Into<Peer<'b>>,
{
    let mut buf = [0u8; N];
    let mut frames = 0usize;
    let started = std::time::Instant::now();
    loop {
        if let Some(d) = deadline {
            if std::time::Instant::now() >= d {
                return Err("deadline passed".into());
            }
        }
        let n = match io.read(&mut buf).await {
            Ok(0) => break,
            Ok(n) => n,
            Err(e) if e.kind() == std::io::ErrorKind::Interrupted => continue,
            Err(e) => return Err(Box::new(e)),
        };
        let frame = codec.decode(&buf[..n]).map_err(|e| format!("frame {}: {}", frames, e))?;
        on_frame(&frame)?;
        frames += 1;
    }
    self.log(peer, port, frames, started.elapsed());
    Ok(Summary { frames, elapsed: started.elapsed(), _peer: std::marker::PhantomData })
}
)";

// What the entry attributes parse of an item, the body taken as one group.
struct ItemHead {
    // Filled in source order by parse_item_head. There is no field for the body, because parsing
    // checks that it is there and keeps nothing of it.
    base::Vec<syntax::Attribute> attrs;
    syntax::Visibility vis;
    syntax::Signature sig;
};

// The order of the calls is the order of the source: attributes, visibility, signature, body. They
// share one ParseStream, so each parser starts where the one before it stopped and swapping two of
// them would break the parse.
syntax::Result<ItemHead> parse_item_head(syntax::ParseStream& in) {
    ItemHead head;
    VK_TRY(head.attrs, syntax::parse_outer_attributes(in));
    VK_TRY(head.vis, syntax::parse_visibility(in));
    VK_TRY(head.sig, syntax::parse_signature(in));
    // The body is taken as one brace group and its statements are not parsed, so a longer body
    // adds lexing work, which is not timed, rather than parsing work.
    if (!in.group(syntax::Delimiter::Brace)) return in.error("curly braces");
    return head;
}

void BM_ParseAsyncFnItem(benchmark::State& state) {
    tokens::LexResult lexed = tokens::lex(async_fn_item);
    // A lexing failure is reported before the timed loop starts, so the benchmark shows as skipped
    // with the lexer's message instead of timing a broken stream.
    if (!lexed.ok) {
        state.SkipWithError(testing_support::std_string(lexed.error.message).c_str());
        return;
    }
    const tokens::TokenStream& item = lexed.stream;
    // Tokens the parsers read: everything but the body's contents.
    const tokens::Cursor last = [&] {
        // Steps from tree to tree and stops at the one whose successor is the end, here the body's
        // brace group. The end test looks at next(), so the item must hold at least one tree, as
        // the literal above does.
        tokens::Cursor c = item.cursor();
        while (!c.next().eof()) c = c.next();
        return c;
    }();
    // pos() is an index counted from zero, so one is added to make it a count: a body group at
    // position 150 means 151 head tokens.
    const double head_tokens = static_cast<double>(last.pos() + 1);
    for (auto _ : state) {
        auto head = syntax::parse_all(item, parse_item_head);
        if (!head) {
            // SkipWithError does not leave the loop by itself, so the return has to follow it.
            state.SkipWithError(testing_support::std_string(head.error().message()).c_str());
            return;
        }
        // Uses a value from deep in the result, so that the compiler cannot drop the parse as
        // unused.
        benchmark::DoNotOptimize(head.value().sig.inputs.items.size());
    }
    // Time per token: the whole item's, and only the tokens outside the body.
    using benchmark::Counter;
    // The first flag multiplies the count by the iterations and divides by the time; kInvert then
    // turns tokens per second into seconds per token. With 500 tokens and 1000 iterations in 0.01
    // s, that is 50 million tokens per second, shown as 20 ns.
    const auto per_token = Counter::kIsIterationInvariantRate | Counter::kInvert;
    state.counters["item_tokens"] = static_cast<double>(item.entry_count());
    state.counters["head_tokens"] = head_tokens;
    state.counters["per_item_token"] = Counter(static_cast<double>(item.entry_count()), per_token);
    // Both rates share the same measured time. This one divides by fewer tokens, so it reads
    // higher than per_item_token, which also counts the body contents that were stepped over.
    state.counters["per_head_token"] = Counter(head_tokens, per_token);
}

// A `select!` branch pattern of about 200 tokens: nested struct, tuple,
// slice and tuple-struct patterns, alternatives, ranges, `ref`/`mut`.
constexpr const char* large_pattern =
    R"(Message::Request { id: ref mut request_id, header: Header { version: (major @ 1..=3, _),)"
    R"( flags: Flags(ref mut bits, ..), ref mut name, .. }, body: Some(Body::Chunks([first,)"
    R"( ref mut rest @ .., last])) | Some(Body::Inline(ref mut bytes)), meta: &mut [Meta { key: "a" | "b",)"
    R"( value: Value::Int(mut n @ -100..=100) }, ..], kind: Kind::Data | Kind::Control(_),)"
    R"( retries: 0 | 1 | 2, deadline: None, origin: <Origin as Default>::DEFAULT, route: (ref host,)"
    R"( mut port @ 1024.., &mut Some(ref mut path)), trace: Trace { spans: [.., Span { id: 0..=9,)"
    R"( parent: None }], sampled: true }, ref mut extra, .. })";

// Pass the token count of a single iteration: the rate flag already multiplies by the number of
// iterations.
void per_token_counters(benchmark::State& state, size_t tokens) {
    using benchmark::Counter;
    state.counters["tokens"] = static_cast<double>(tokens);
    state.counters["per_token"] =
        Counter(static_cast<double>(tokens), Counter::kIsIterationInvariantRate | Counter::kInvert);
}

// The single-pattern parse and printing back.
void BM_ParsePattern(benchmark::State& state) {
    tokens::LexResult lexed = tokens::lex(large_pattern);
    for (auto _ : state) {
        // Every `|` in large_pattern sits inside the outer braces, so the text is one single
        // pattern at its top level.
        auto pat = syntax::parse_all(lexed.stream, [](syntax::ParseStream& in) { return syntax::parse_pat_single(in); });
        if (!pat) {
            state.SkipWithError(testing_support::std_string(pat.error().message()).c_str());
            return;
        }
        // A fresh stream per iteration, so its allocations are part of the measured time, as is
        // destroying it and the parsed pattern.
        tokens::TokenStream out;
        pat.value().to_tokens(out);
        benchmark::DoNotOptimize(out.entry_count());
    }
    per_token_counters(state, lexed.stream.entry_count());
}

// The whole pattern helper as the adapter calls it: decoding the wire
// records, parsing, cleaning and printing.
void BM_CleanPattern(benchmark::State& state) {
    tokens::LexResult lexed = tokens::lex(large_pattern);
    // Encoding and splitting run once, outside the timed loop. One stream goes in, so the pattern
    // is streams[0].
    base::Vec<uint8_t> buf = wire::encode_input({&lexed.stream});
    base::Vec<wire::RawStream> streams;
    wire::split_input(buf.data(), buf.size(), streams);
    for (auto _ : state) {
        auto cleaned = velkor_macros::select::clean_pattern_macro(streams[0]);
        if (!cleaned) {
            state.SkipWithError("the pattern did not parse");
            return;
        }
        benchmark::DoNotOptimize(cleaned->entry_count());
    }
    // Counts the lexed tokens, not the wire records, which keeps per_token comparable with
    // BM_ParsePattern.
    per_token_counters(state, lexed.stream.entry_count());
}

}  // namespace

BENCHMARK(BM_ParseAsyncFnItem);
BENCHMARK(BM_ParsePattern);
BENCHMARK(BM_CleanPattern);
