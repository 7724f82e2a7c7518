#pragma once

#include <string>
#include <string_view>

#include "engine/core/ComponentRegistry.h"

namespace engine {

namespace detail {
struct SharedTextEntry;
struct SharedTextPairEntry;
}  // namespace detail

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
    /// From a literal, so that a struct holding a shared text takes one in its braces.
    SharedText(const char* text) : SharedText(std::string_view(text)) {}
    SharedText(const SharedText& other);
    SharedText(SharedText&& other) noexcept : entry_(other.entry_) { other.entry_ = nullptr; }
    SharedText& operator=(const SharedText& other);
    SharedText& operator=(SharedText&& other) noexcept;
    SharedText& operator=(std::string_view text) { return *this = SharedText(text); }
    SharedText& operator=(const char* text) { return *this = SharedText(text); }
    ~SharedText();

    const std::string& str() const;
    std::string_view view() const { return str(); }

    friend bool operator==(const SharedText& a, const SharedText& b) {
        // One entry per distinct text: equal texts share their entry.
        return a.entry_ == b.entry_;
    }
    friend bool operator==(const SharedText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const SharedText& a, const char* b) { return a.view() == b; }

    /// Distinct texts held anywhere in the process, for tests of the sharing.
    static std::size_t distinctTexts();

  private:
    void release() noexcept;

    detail::SharedTextEntry* entry_ = nullptr;
};

/// A shared text registers as a string field: scenes, copies, the digest and the tools that list
/// fields see its characters as they would a std::string's.
template <>
struct FieldTraits<SharedText> {
    static FieldType describe() {
        FieldType t = detail::leaf<SharedText>(FieldKind::String);
        t.textGet = [](const void* f) { return static_cast<const SharedText*>(f)->view(); };
        t.textSet = [](void* f, std::string_view text) { *static_cast<SharedText*>(f) = text; };
        return t;
    }
};

/// Two shared texts held together, such as an object's name and tag: the process keeps one entry
/// for each distinct pair and counts its holders as SharedText does, so a holder of both takes
/// one pointer. Each text of a pair is itself a SharedText (counted by distinctTexts).
///
/// Safe to use from several threads, as SharedText is.
class SharedTextPair {
  public:
    /// Both texts empty (it takes no entry).
    SharedTextPair() = default;
    SharedTextPair(const SharedText& first, const SharedText& second);
    SharedTextPair(const SharedTextPair& other);
    SharedTextPair(SharedTextPair&& other) noexcept : entry_(other.entry_) {
        other.entry_ = nullptr;
    }
    SharedTextPair& operator=(const SharedTextPair& other);
    SharedTextPair& operator=(SharedTextPair&& other) noexcept;
    ~SharedTextPair();

    const SharedText& first() const;
    const SharedText& second() const;

  private:
    void release() noexcept;

    detail::SharedTextPairEntry* entry_ = nullptr;
};

}  // namespace engine
