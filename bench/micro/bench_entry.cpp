// entry::main and entry::test over bodies of growing length: the body is
// cut at its top-level `;` and copied, never parsed, so the cost per
// statement should stay flat from ten statements to ten thousand.
#include <benchmark/benchmark.h>

#include <string>

#include "entry/entry.hpp"
#include "tokens/lexer.hpp"

namespace {

tokens::TokenStream lexed(const std::string& text, uint32_t first_index) {
    tokens::LexOptions options;
    options.first_span_index = first_index;
    return tokens::lex(text, options).stream;
}

std::string item_with(int64_t statements) {
    std::string text = "#[doc = \"x\"] pub async fn serve(port: u16) -> Result<(), String> {\n";
    for (int64_t i = 0; i < statements; ++i)
        text += "    let v" + std::to_string(i) + " = compute(port, [0u8; 4], |x| { x + 1 }).await?;\n";
    text += "    Ok(())\n}\n";
    return text;
}

void expand(benchmark::State& state, bool is_test) {
    const tokens::TokenStream args = lexed("flavor = \"multi_thread\", worker_threads = 4", 1);
    const tokens::TokenStream item = lexed(item_with(state.range(0)), 1000);
    for (auto _ : state) {
        tokens::TokenStream out = is_test ? entry::test(args, item, true) : entry::main(args, item, true);
        benchmark::DoNotOptimize(out.entry_count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_EntryMain(benchmark::State& state) { expand(state, false); }
void BM_EntryTest(benchmark::State& state) { expand(state, true); }

}  // namespace

BENCHMARK(BM_EntryMain)->Arg(1)->Arg(10)->Arg(1000)->Arg(10000)->Arg(40000);
BENCHMARK(BM_EntryTest)->Arg(1)->Arg(10)->Arg(1000)->Arg(10000);
