#pragma once

#include <string>
#include <string_view>

namespace engine {

namespace detail {
struct SharedTextEntry;
}

/// A text that many holders share, such as the names and tags of a crowd's objects: the process
/// keeps one copy of each distinct text, counts its holders and frees it when the last one lets
/// go, so a holder takes one pointer where a std::string takes four. Texts are compared by their
/// characters, so a shared text and a plain one that read the same are equal.
///
/// Safe to use from several threads (each world on its own): the table is guarded by a lock.
class SharedText {
  public:
    /// The empty text (it takes no entry).
    SharedText() = default;
    explicit SharedText(std::string_view text);
    SharedText(const SharedText& other);
    SharedText(SharedText&& other) noexcept : entry_(other.entry_) { other.entry_ = nullptr; }
    SharedText& operator=(const SharedText& other);
    SharedText& operator=(SharedText&& other) noexcept;
    ~SharedText();

    const std::string& str() const;
    std::string_view view() const { return str(); }

    friend bool operator==(const SharedText& a, const SharedText& b) {
        // One entry per distinct text: equal texts share their entry.
        return a.entry_ == b.entry_;
    }
    friend bool operator==(const SharedText& a, std::string_view b) { return a.view() == b; }

    /// Distinct texts held anywhere in the process, for tests of the sharing.
    static std::size_t distinctTexts();

  private:
    void release() noexcept;

    detail::SharedTextEntry* entry_ = nullptr;
};

}  // namespace engine
