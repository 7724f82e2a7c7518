#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/ComponentRegistry.h"

namespace engine {

/// A list that copies share until one of them is written: a component's set-up that every copy
/// of a template carries unchanged (an animator's states, say) is then stored once. It reads like
/// a std::vector; every writing access (the non-const element and iterator accessors included)
/// first makes the list this holder's own, so a change never reaches another copy.
///
/// As with any shared-until-written value, a reference or iterator from a writing access is good
/// until the list is next copied or written through another accessor; take it again after that.
template <class E>
class SharedList {
  public:
    using value_type = E;
    using size_type = std::size_t;
    using iterator = typename std::vector<E>::iterator;
    using const_iterator = typename std::vector<E>::const_iterator;

    SharedList() = default;
    SharedList(std::initializer_list<E> items) : SharedList(std::vector<E>(items)) {}
    SharedList(std::vector<E> items) {
        if (!items.empty()) {
            items_ = std::make_shared<std::vector<E>>(std::move(items));
        }
    }
    SharedList& operator=(std::initializer_list<E> items) { return *this = SharedList(items); }
    SharedList& operator=(std::vector<E> items) { return *this = SharedList(std::move(items)); }

    // --- reading (never copies) -----------------------------------------------------------------

    std::size_t size() const { return items_ ? items_->size() : 0; }
    bool empty() const { return size() == 0; }
    const std::vector<E>& items() const { return items_ ? *items_ : none(); }
    const E& operator[](std::size_t i) const { return (*items_)[i]; }
    const E& at(std::size_t i) const { return items().at(i); }
    const E& front() const { return items_->front(); }
    const E& back() const { return items_->back(); }
    const_iterator begin() const { return items().begin(); }
    const_iterator end() const { return items().end(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    /// The stored list itself, shared with every copy that has not been written since: two lists
    /// with the same identity hold the same items. Null for an empty list that was never written.
    const void* identity() const { return items_.get(); }
    /// Keeps the stored list alive (and so its identity unique) as long as the result lives.
    std::shared_ptr<const void> keepAlive() const { return items_; }

    // --- writing (makes the list this holder's own first) ---------------------------------------

    std::vector<E>& edit() {
        if (!items_) {
            items_ = std::make_shared<std::vector<E>>();
        } else if (items_.use_count() > 1) {
            items_ = std::make_shared<std::vector<E>>(*items_);
        }
        return *items_;
    }
    E& operator[](std::size_t i) { return edit()[i]; }
    E& at(std::size_t i) { return edit().at(i); }
    E& front() { return edit().front(); }
    E& back() { return edit().back(); }
    iterator begin() { return edit().begin(); }
    iterator end() { return edit().end(); }
    void push_back(const E& item) { edit().push_back(item); }
    void push_back(E&& item) { edit().push_back(std::move(item)); }
    template <class... Args>
    E& emplace_back(Args&&... args) {
        return edit().emplace_back(std::forward<Args>(args)...);
    }
    void resize(std::size_t n) { edit().resize(n); }
    void clear() { items_.reset(); }
    iterator erase(const_iterator first, const_iterator last) {
        const auto from = first - items().begin();
        const auto to = last - items().begin();
        std::vector<E>& mine = edit();
        return mine.erase(mine.begin() + from, mine.begin() + to);
    }
    iterator erase(const_iterator at) { return erase(at, at + 1); }

    friend bool operator==(const SharedList& a, const SharedList& b) {
        return a.items_ == b.items_ || a.items() == b.items();
    }
    friend bool operator==(const SharedList& a, const std::vector<E>& b) { return a.items() == b; }

  private:
    static const std::vector<E>& none() {
        static const std::vector<E> empty;
        return empty;
    }

    // Shared by copies; written in place only while this holder is its one owner.
    std::shared_ptr<std::vector<E>> items_;
};

namespace detail {
/// Whether values of `type` hold object or component handles (which copies must remap).
inline bool holdsHandles(const FieldType& type) {
    switch (type.kind) {
        case FieldKind::Object:
        case FieldKind::Component:
        case FieldKind::Event:
            return true;
        case FieldKind::List:
            return holdsHandles(*type.element);
        case FieldKind::Struct:
            for (const FieldMember& member : type.members) {
                if (holdsHandles(*member.type)) {
                    return true;
                }
            }
            return false;
        default:
            return false;
    }
}
}  // namespace detail

/// A shared list loads like any list. Template copies take one without handles whole (`assign`),
/// so they share it; one with handles is copied element by element, handles remapped. `listAt`
/// gives an element in place without making the list the caller's own: readers use it as it is,
/// and a writer resizes first (listResize always makes the list its own).
template <class E>
struct FieldTraits<SharedList<E>> {
    static FieldType describe() {
        FieldType t{FieldKind::List};
        t.element = &fieldTypeOf<E>();
        if (!detail::holdsHandles(*t.element)) {
            t.assign = [](void* dst, const void* src) {
                *static_cast<SharedList<E>*>(dst) = *static_cast<const SharedList<E>*>(src);
            };
        }
        t.listSize = [](const void* l) { return static_cast<const SharedList<E>*>(l)->size(); };
        t.listResize = [](void* l, std::size_t n) { static_cast<SharedList<E>*>(l)->resize(n); };
        t.listAt = [](void* l, std::size_t i) -> void* {
            const auto& list = *static_cast<const SharedList<E>*>(l);
            return const_cast<E*>(&list[i]);
        };
        return t;
    }
};

}  // namespace engine
