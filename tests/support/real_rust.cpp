/*
 * Supplies real source for parser tests. One function gathers the .rs files below the registry
 * directory, lexes them and passes each good stream to a callback; the other splits a stream into
 * the sibling ranges that lie outside macro bodies.
 */
#include "real_rust.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "tokens/lexer.hpp"

namespace testing_support {

namespace {

// Crates whose source the project must not read, even through a test.
bool is_excluded_crate(std::string_view dir_name) {
    // The hyphen ends the crate name, so `syn-1` is left out but `synstructure-1` is read.
    for (std::string_view prefix : {"syn-", "quote-", "proc-macro2-"}) {
        if (dir_name.substr(0, prefix.size()) == prefix) return true;
    }
    return false;
}

}  // namespace

const char* registry_dir() { return "/usr/share/cargo/registry"; }

bool for_each_registry_file(const std::function<void(const std::string&, const tokens::TokenStream&)>& visit,
                            size_t* unlexed) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(registry_dir(), ec)) return false;
    std::vector<std::string> files;
    for (const auto& krate : fs::directory_iterator(registry_dir(), ec)) {
        if (!krate.is_directory() || is_excluded_crate(krate.path().filename().string())) continue;
        for (auto it = fs::recursive_directory_iterator(krate.path(), ec); it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            // A walk error ends this crate only; the files found so far are kept.
            if (ec) break;
            if (it->is_regular_file() && it->path().extension() == ".rs") files.push_back(it->path().string());
        }
    }
    // Directory iteration has no specified order; sorting makes every run visit the files in the
    // same order.
    std::sort(files.begin(), files.end());
    for (const std::string& path : files) {
        std::ifstream file(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        tokens::LexResult lexed = tokens::lex(text);
        if (!lexed.ok) {
            // The count is added to and not reset, so the caller chooses its starting value.
            if (unlexed != nullptr) ++*unlexed;
            continue;
        }
        // The stream lives for this one call, so a visitor must not keep references or cursors
        // into it.
        visit(path, lexed.stream);
    }
    return true;
}

// The ranges are cursors into `stream`, which must outlive them. A range comes before the ranges
// of its own groups.
std::vector<tokens::Cursor> sibling_ranges_outside_macros(const tokens::TokenStream& stream) {
    std::vector<tokens::Cursor> ranges;
    std::vector<tokens::Cursor> pending{stream.cursor()};
    while (!pending.empty()) {
        tokens::Cursor range = pending.back();
        pending.pop_back();
        ranges.push_back(range);
        // The two trees before the current one: `m!(...)` and `macro_rules! m {...}`.
        tokens::TreeRef before1, before2;
        // The history starts afresh in each range, so a `!` in front of a group has no effect on
        // the groups inside it.
        bool has1 = false, has2 = false;
        for (tokens::Cursor c = range; !c.eof(); c = c.next()) {
            tokens::TreeRef t = c.tree();
            if (t.is_group()) {
                bool macro_body = (has1 && before1.is_punct('!')) ||
                                  (has2 && before1.is_ident() && before2.is_punct('!'));
                if (!macro_body) pending.push_back(c.inside());
            }
            before2 = before1;
            has2 = has1;
            before1 = t;
            has1 = true;
        }
    }
    return ranges;
}

}  // namespace testing_support
