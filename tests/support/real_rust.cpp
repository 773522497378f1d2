#include "real_rust.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include <gtest/gtest.h>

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

// The fixture directories of trybuild (`ui`, in some crates `ui-tests`) and
// compiletest (`compile-fail`), at a crate's top or in its `tests/`: programs
// written not to compile, so nothing in them is a parser failure. Deeper, such
// a name is a module (rayon's `src/compile_fail` compiles; its doc tests fail).
bool is_fixture_dir(const std::filesystem::recursive_directory_iterator& it) {
    std::string name = it->path().filename().string();
    if (name != "ui" && name != "ui-tests" && name != "compile-fail") return false;
    return it.depth() == 0 || (it.depth() == 1 && it->path().parent_path().filename() == "tests");
}

struct ListedCrate {
    std::string dir;      // directory under registry_dir(), name and version
    std::string package;  // the Debian package that installs it
};

// The crates of registry_crates.txt; false with `error` set when unreadable.
bool read_crate_list(std::vector<ListedCrate>& crates, std::string& error) {
    std::ifstream list(VK_REGISTRY_CRATES_LIST);
    if (!list) {
        error = std::string("cannot read ") + VK_REGISTRY_CRATES_LIST;
        return false;
    }
    std::string line;
    while (std::getline(list, line)) {
        std::istringstream fields(line);
        ListedCrate krate;
        if (!(fields >> krate.dir) || krate.dir[0] == '#') continue;
        if (!(fields >> krate.package)) {
            error = std::string(VK_REGISTRY_CRATES_LIST) + ": no package named for " + krate.dir;
            return false;
        }
        crates.push_back(krate);
    }
    if (crates.empty()) error = std::string(VK_REGISTRY_CRATES_LIST) + " names no crate";
    return !crates.empty();
}

}  // namespace

const char* registry_dir() { return "/usr/share/cargo/registry"; }

bool for_each_registry_file(const std::function<void(const std::string&, const tokens::TokenStream&)>& visit,
                            size_t* unlexed) {
    namespace fs = std::filesystem;
    std::vector<ListedCrate> crates;
    std::string error;
    if (!read_crate_list(crates, error)) {
        ADD_FAILURE() << error;
        return false;
    }
    std::string missing, packages;
    for (const ListedCrate& krate : crates) {
        std::error_code ec;
        if (fs::is_directory(fs::path(registry_dir()) / krate.dir, ec)) continue;
        missing += " " + krate.dir;
        if (packages.find(" " + krate.package) == std::string::npos) packages += " " + krate.package;
    }
    if (!missing.empty()) {
        ADD_FAILURE() << "packaged crates missing from " << registry_dir() << ":" << missing
                      << "\n(scripts/test installs them: apt-get install" << packages << ")";
        return false;
    }
    std::vector<std::string> files;
    for (const ListedCrate& krate : crates) {
        if (is_excluded_crate(krate.dir)) continue;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(fs::path(registry_dir()) / krate.dir, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (ec) break;
            if (it->is_directory() && is_fixture_dir(it)) {
                it.disable_recursion_pending();
            } else if (it->is_regular_file() && it->path().extension() == ".rs") {
                files.push_back(it->path().string());
            }
        }
    }
    std::sort(files.begin(), files.end());
    for (const std::string& path : files) {
        std::ifstream file(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        tokens::LexResult lexed = tokens::lex(text);
        if (!lexed.ok) {
            if (unlexed != nullptr) ++*unlexed;
            continue;
        }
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
