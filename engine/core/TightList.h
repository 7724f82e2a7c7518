#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace engine {

/// A list that holds only a pointer: its count, its room and its items share one heap block,
/// made with the first item (or the first reserve). A transform's children are kept this way:
/// a crowd has tens of thousands of such lists, most holding one or a few items, and a vector
/// behind a pointer would cost two blocks each. The room doubles as items come; the items are
/// moved when it does, so a pointer into the list is good until the next push_back or reserve.
/// Iterators are pointers.
template <class T>
class TightList {
    static_assert(alignof(T) <= alignof(std::uint64_t), "items follow an 8-byte header");

  public:
    TightList() = default;
    TightList(const TightList&) = delete;
    TightList& operator=(const TightList&) = delete;
    ~TightList() { clear(); }

    std::size_t size() const { return block_ ? block_->size : 0; }
    bool empty() const { return size() == 0; }

    T* begin() { return items(); }
    T* end() { return items() + size(); }
    const T* begin() const { return items(); }
    const T* end() const { return items() + size(); }
    T& operator[](std::size_t i) {
        assert(i < size());
        return items()[i];
    }
    const T& operator[](std::size_t i) const {
        assert(i < size());
        return items()[i];
    }
    T& front() { return (*this)[0]; }
    const T& front() const { return (*this)[0]; }
    T& back() { return (*this)[size() - 1]; }
    const T& back() const { return (*this)[size() - 1]; }

    void push_back(T item) {
        if (size() == room()) {
            regrow(block_ ? 2 * block_->room : 1);
        }
        new (items() + block_->size) T(std::move(item));
        ++block_->size;
    }
    /// Makes room for `count` items in all, so that the pushes up to there take no new block.
    void reserve(std::size_t count) {
        if (count > room()) {
            regrow(static_cast<std::uint32_t>(count));
        }
    }
    /// Removes the item at `at`, moving the ones after it up; returns where the next one is now.
    T* erase(T* at) {
        assert(begin() <= at && at < end());
        std::move(at + 1, end(), at);
        std::destroy_at(end() - 1);
        --block_->size;
        return at;
    }
    /// Destroys the items and gives the block back.
    void clear() {
        if (block_) {
            std::destroy(begin(), end());
            ::operator delete(block_);
            block_ = nullptr;
        }
    }

  private:
    struct alignas(std::uint64_t) Header {
        std::uint32_t size;
        std::uint32_t room;
    };

    std::size_t room() const { return block_ ? block_->room : 0; }
    T* items() const { return block_ ? std::launder(reinterpret_cast<T*>(block_ + 1)) : nullptr; }

    void regrow(std::uint32_t room) {
        auto* bigger = static_cast<Header*>(::operator new(sizeof(Header) + room * sizeof(T)));
        bigger->size = 0;
        bigger->room = room;
        if (block_) {
            std::uninitialized_move(begin(), end(), reinterpret_cast<T*>(bigger + 1));
            bigger->size = block_->size;
            clear();
        }
        block_ = bigger;
    }

    Header* block_ = nullptr;
};

}  // namespace engine
