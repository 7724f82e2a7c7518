/*
 * Interns texts and pairs of texts in two process-wide hash sets, each behind its own mutex. A
 * holder is one pointer to a counted entry: constructing finds or adds the entry, copying raises
 * its count, moving hands the pointer over without touching the count, and release() removes the
 * entry when the count reaches zero. A pair's entry holds two shared texts, so it keeps their
 * entries alive in the text table as well.
 */
#include "engine/core/SharedText.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <unordered_set>

namespace engine {

namespace detail {
struct SharedTextEntry {
    std::string text;
    // A plain integer, so it is read and changed only under the table's mutex.
    std::size_t holders = 0;
};
// Takes one hold on each of its texts, however many holders the pair itself has.
struct SharedTextPairEntry {
    SharedText first;
    SharedText second;
    std::size_t holders = 0;
};
}  // namespace detail

namespace {

using detail::SharedTextEntry;
using detail::SharedTextPairEntry;

std::string_view textOf(const SharedTextEntry* entry) {
    return entry->text;
}
std::string_view textOf(std::string_view text) {
    return text;
}

// The set stores pointers but hashes the characters behind them. With is_transparent here and in
// TextEqual, a string_view can be looked up directly, without building an entry first.
struct TextHash {
    using is_transparent = void;
    template <class T>
    std::size_t operator()(const T& key) const {
        return std::hash<std::string_view>{}(textOf(key));
    }
};

struct TextEqual {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        return textOf(a) == textOf(b);
    }
};

struct Table {
    std::mutex mutex;
    // Looked up by text only, never walked, so its order decides nothing.
    std::unordered_set<SharedTextEntry*, TextHash, TextEqual> entries;
};

// Never destroyed: objects may still let go of their names while statics are torn down.
Table& table() {
    static auto* const instance = new Table;
    return *instance;
}

// A pair looked up by its two texts (equal texts share their entry, so the texts' own entries
// tell pairs apart).
struct PairKey {
    const SharedText& first;
    const SharedText& second;
};
PairKey keyOf(const SharedTextPairEntry* entry) {
    return {entry->first, entry->second};
}
PairKey keyOf(const PairKey& key) {
    return key;
}

struct PairHash {
    using is_transparent = void;
    template <class T>
    std::size_t operator()(const T& entry) const {
        const PairKey key = keyOf(entry);
        const std::hash<std::string_view> hash;
        // The factor makes the order of the texts count: hashes 2 and 3 give 65, swapped they give
        // 95.
        return hash(key.first.view()) * 31 + hash(key.second.view());
    }
};

struct PairEqual {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        const PairKey x = keyOf(a);
        const PairKey y = keyOf(b);
        // Compares entry pointers, not characters.
        return x.first == y.first && x.second == y.second;
    }
};

// Its own lock: a pair's entry takes and lets go of its texts while holding it (never the other
// way round).
struct PairTable {
    std::mutex mutex;
    // Looked up only, never walked.
    std::unordered_set<SharedTextPairEntry*, PairHash, PairEqual> entries;
};

PairTable& pairTable() {
    static auto* const instance = new PairTable;
    return *instance;
}

}  // namespace

SharedText::SharedText(std::string_view text) {
    if (text.empty()) {
        return;
    }
    Table& t = table();
    // Held from the lookup to the increment, so that another thread's release() cannot free the
    // entry in between.
    const std::lock_guard lock(t.mutex);
    auto it = t.entries.find(text);
    if (it == t.entries.end()) {
        // A new entry starts with no holders; the increment below makes this object its first.
        it = t.entries.insert(new SharedTextEntry{std::string(text)}).first;
    }
    entry_ = *it;
    ++entry_->holders;
}

SharedText::SharedText(const SharedText& other) : entry_(other.entry_) {
    if (entry_) {
        // The entry cannot vanish before the lock is taken, because `other` still counts as a
        // holder.
        const std::lock_guard lock(table().mutex);
        ++entry_->holders;
    }
}

SharedText& SharedText::operator=(const SharedText& other) {
    // Covers self-assignment too, and holders of the same text need no lock. Otherwise a temporary
    // copy is made and moved in.
    if (entry_ != other.entry_) {
        *this = SharedText(other);
    }
    return *this;
}

SharedText& SharedText::operator=(SharedText&& other) noexcept {
    // Without this check a self-move would release the text and leave the object empty.
    if (this != &other) {
        release();
        entry_ = other.entry_;
        other.entry_ = nullptr;
    }
    return *this;
}

SharedText::~SharedText() {
    release();
}

void SharedText::release() noexcept {
    if (!entry_) {
        return;
    }
    Table& t = table();
    const std::lock_guard lock(t.mutex);
    if (--entry_->holders == 0) {
        // Must come before the delete, as the lookup hashes and compares the entry's characters.
        t.entries.erase(t.entries.find(entry_));
        delete entry_;
    }
    entry_ = nullptr;
}

const std::string& SharedText::str() const {
    // Gives the empty text something lasting to refer to. A reference to an entry's text is good
    // only while that entry has a holder.
    static const std::string empty;
    return entry_ ? entry_->text : empty;
}

SharedTextPair::SharedTextPair(const SharedText& first, const SharedText& second) {
    // Only a pair with both texts empty goes without an entry; one with a single empty text still
    // gets one.
    if (first == SharedText() && second == SharedText()) {
        return;
    }
    PairTable& t = pairTable();
    const std::lock_guard lock(t.mutex);
    auto it = t.entries.find(PairKey{first, second});
    if (it == t.entries.end()) {
        // Copying the texts into the entry locks the text table while the pair table is locked.
        it = t.entries.insert(new SharedTextPairEntry{first, second}).first;
    }
    entry_ = *it;
    ++entry_->holders;
}

SharedTextPair::SharedTextPair(const SharedTextPair& other) : entry_(other.entry_) {
    if (entry_) {
        const std::lock_guard lock(pairTable().mutex);
        ++entry_->holders;
    }
}

SharedTextPair& SharedTextPair::operator=(const SharedTextPair& other) {
    if (entry_ != other.entry_) {
        *this = SharedTextPair(other);
    }
    return *this;
}

SharedTextPair& SharedTextPair::operator=(SharedTextPair&& other) noexcept {
    if (this != &other) {
        release();
        entry_ = other.entry_;
        other.entry_ = nullptr;
    }
    return *this;
}

SharedTextPair::~SharedTextPair() {
    release();
}

void SharedTextPair::release() noexcept {
    if (!entry_) {
        return;
    }
    // Carries the entry out of the locked block, so that deleting it, which may lock the text
    // table, happens with the pair table unlocked.
    SharedTextPairEntry* last = nullptr;
    {
        PairTable& t = pairTable();
        const std::lock_guard lock(t.mutex);
        if (--entry_->holders == 0) {
            t.entries.erase(t.entries.find(entry_));
            last = entry_;
        }
    }
    // Out of the table already, so no one finds it while its texts are let go.
    delete last;
    entry_ = nullptr;
}

const SharedText& SharedTextPair::first() const {
    static const SharedText empty;
    return entry_ ? entry_->first : empty;
}

const SharedText& SharedTextPair::second() const {
    static const SharedText empty;
    return entry_ ? entry_->second : empty;
}

// Counts entries, not holders: a pair of "a" and "b" beside a separate "a" adds up to two. The
// empty text has no entry and is not counted.
std::size_t SharedText::distinctTexts() {
    Table& t = table();
    const std::lock_guard lock(t.mutex);
    return t.entries.size();
}

}  // namespace engine
