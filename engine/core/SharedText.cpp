#include "engine/core/SharedText.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <unordered_set>

namespace engine {

namespace detail {
struct SharedTextEntry {
    std::string text;
    std::size_t holders = 0;
};
}  // namespace detail

namespace {

using detail::SharedTextEntry;

std::string_view textOf(const SharedTextEntry* entry) {
    return entry->text;
}
std::string_view textOf(std::string_view text) {
    return text;
}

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

}  // namespace

SharedText::SharedText(std::string_view text) {
    if (text.empty()) {
        return;
    }
    Table& t = table();
    const std::lock_guard lock(t.mutex);
    auto it = t.entries.find(text);
    if (it == t.entries.end()) {
        it = t.entries.insert(new SharedTextEntry{std::string(text)}).first;
    }
    entry_ = *it;
    ++entry_->holders;
}

SharedText::SharedText(const SharedText& other) : entry_(other.entry_) {
    if (entry_) {
        const std::lock_guard lock(table().mutex);
        ++entry_->holders;
    }
}

SharedText& SharedText::operator=(const SharedText& other) {
    if (entry_ != other.entry_) {
        *this = SharedText(other);
    }
    return *this;
}

SharedText& SharedText::operator=(SharedText&& other) noexcept {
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
        t.entries.erase(t.entries.find(entry_));
        delete entry_;
    }
    entry_ = nullptr;
}

const std::string& SharedText::str() const {
    static const std::string empty;
    return entry_ ? entry_->text : empty;
}

std::size_t SharedText::distinctTexts() {
    Table& t = table();
    const std::lock_guard lock(t.mutex);
    return t.entries.size();
}

}  // namespace engine
