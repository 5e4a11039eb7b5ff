#pragma once

// Shared by the JSON reader's own source files; nothing else includes it.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kestrelane::json::detail {

// The texts of the reader's errors; `context` is the key the value was read
// from (empty at the root).
std::string expectedMessage(std::string_view expectation, std::string_view context);
std::string unknownTextMessage(std::string_view text, std::string_view context);
std::string missingKeyMessage(std::string_view key, std::string_view context);
std::string duplicateKeyMessage(std::string_view key, std::string_view context);

// The keys of one object, as their texts (escapes resolved), to find one that
// it holds twice. Keeps its memory from one object to the next: a record's
// keys (at most a few dozen) are compared one by one, with no allocation once
// the first object was seen; only a larger object gets a hash set.
class KeySet {
public:
    void clear() {
        keys_.clear();
        if (!many_.empty()) {
            many_.clear();
        }
    }
    // False when the set holds `key` already. The text must outlive the set's
    // use of it.
    bool insert(std::string_view key) {
        if (!many_.empty()) {
            return many_.insert(key).second;
        }
        for (const std::string_view known : keys_) {
            if (known == key) {
                return false;
            }
        }
        keys_.push_back(key);
        if (keys_.size() > compareLimit) {
            many_.insert(keys_.begin(), keys_.end());
        }
        return true;
    }

private:
    static constexpr std::size_t compareLimit = 32;
    std::vector<std::string_view> keys_;
    std::unordered_set<std::string_view> many_;
};

// Throws what Document::parse throws for `text`: the SyntaxError of a text
// that is not valid JSON (or nests deeper than `maxDepth`), then the
// ReadError of a repeated key; returns when there is neither. `padded` tells
// whether `padding` readable bytes follow the text.
void checkDocument(std::string_view text, bool padded, std::size_t maxDepth);

// The SyntaxError for a parser error code that the full parse did not confirm.
[[noreturn]] void throwSyntaxError(int errorCode);

} // namespace kestrelane::json::detail
