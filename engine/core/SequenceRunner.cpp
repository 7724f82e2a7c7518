/*
 * Drives coroutines through their waits. A started sequence runs until it suspends, when its
 * awaitable calls park() to put the record in a next-frame list, an end-of-frame list or a heap of
 * timed waits. The two resume methods for the frame later take records out of these and run them
 * on. A sequence that returns, throws or is stopped has its coroutine frame destroyed at once,
 * while its record stays behind with a null handle until resumeEndOfFrame() compacts the lists.
 */
#include "engine/core/SequenceRunner.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/core/Component.h"

namespace engine {

namespace {
// The standard heap functions keep the greatest element in front, so the comparison is reversed to
// bring the earliest wake time there. Equal times fall back to parking order: of two records due
// at 5.0 with orders 3 and 7, order 3 comes out first.
struct WakesLater {
    bool operator()(const SequenceRecord* a, const SequenceRecord* b) const {
        return a->wakeTime != b->wakeTime ? a->wakeTime > b->wakeTime : a->order > b->order;
    }
};
}  // namespace

SequenceWait waitSeconds(double seconds) {
    // The timed heap's order holds only for comparable times.
    if (!std::isfinite(seconds)) {
        throw std::invalid_argument(fmt::format(
            "waitSeconds: the wait must be a finite number of seconds, not {}", seconds));
    }
    // A negative wait counts as zero: -2 gives a wake time equal to the current time.
    return {WaitKind::Seconds, std::max(seconds, 0.0)};
}

void SequenceWait::await_suspend(Sequence::Handle handle) const {
    SequenceRecord* record = handle.promise().record;
    assert(record && "a timed sequence must be started on a component before it waits");
    record->runner->park(*record, kind, seconds);
}

SequenceRunner::~SequenceRunner() {
    for (auto& record : records_) {
        if (record->handle) {
            record->handle.destroy();
        }
    }
}

void SequenceRunner::start(Component& owner, Sequence sequence) {
    Sequence::Handle handle = sequence.release();
    if (!handle) {
        return;
    }
    auto record = std::make_unique<SequenceRecord>();
    record->handle = handle;
    record->owner = &owner;
    record->runner = this;
    // await_suspend() finds the record through the promise, so this must be set before the first
    // resume.
    handle.promise().record = record.get();
    // Stays good if the sequence starts others while it runs: records_ may then move its pointers,
    // but not the records.
    SequenceRecord& added = *record;
    records_.push_back(std::move(record));
    link(added);
    resume(added);
}

// Appends in constant time. With A then B linked, A's previous is B (the last), B's previous is A
// and B's next is null.
void SequenceRunner::link(SequenceRecord& record) {
    record.nextOfOwner = nullptr;
    if (!record.owner->hasSequences_) {
        record.owner->hasSequences_ = true;
        firstOfOwner_[record.owner] = &record;
        record.previousOfOwner = &record;
        return;
    }
    SequenceRecord* first = firstOfOwner_.at(record.owner);
    SequenceRecord* last = first->previousOfOwner;
    last->nextOfOwner = &record;
    record.previousOfOwner = last;
    first->previousOfOwner = &record;
}

void SequenceRunner::unlink(SequenceRecord& record) {
    const auto it = firstOfOwner_.find(record.owner);
    SequenceRecord*& first = it->second;
    if (&record == first) {
        // The new first inherits the pointer to the last. If only B remains after A goes, that
        // pointer is B itself, as link() sets it for a lone record.
        first = record.nextOfOwner;
        if (first) {
            first->previousOfOwner = record.previousOfOwner;
        } else {
            firstOfOwner_.erase(it);
            record.owner->hasSequences_ = false;
        }
    } else {
        record.previousOfOwner->nextOfOwner = record.nextOfOwner;
        // When the last record goes, the first one's previous must move back to the new last.
        SequenceRecord* after = record.nextOfOwner ? record.nextOfOwner : first;
        after->previousOfOwner = record.previousOfOwner;
    }
    record.previousOfOwner = record.nextOfOwner = nullptr;
}

void SequenceRunner::park(SequenceRecord& record, WaitKind kind, double seconds) {
    record.waiting = kind;
    record.order = nextOrder_++;
    switch (kind) {
        case WaitKind::NextFrame:
            nextFrame_.push_back(&record);
            break;
        case WaitKind::EndOfFrame:
            endOfFrame_.push_back(&record);
            break;
        case WaitKind::Seconds:
            record.wakeTime = now_ + seconds;
            timed_.push_back(&record);
            std::push_heap(timed_.begin(), timed_.end(), WakesLater{});
            break;
    }
}

void SequenceRunner::resume(SequenceRecord& record) {
    // Destroying a coroutine while it executes is undefined, so stopAll() only marks a record with
    // this flag set, and the check below finishes it once control is back here.
    record.running = true;
    record.handle.resume();
    record.running = false;
    if (std::exception_ptr error = record.handle.promise().error) {
        record.handle.promise().error = nullptr;
        if (onError_) {
            onError_(*record.owner, error);
        }
        // Does nothing if the error handler already ended this record through stopAll(), because
        // the handle is then null.
        finish(record);
        return;
    }
    if (record.stopped || record.handle.done()) {
        finish(record);
    }
}

void SequenceRunner::finish(SequenceRecord& record) {
    if (!record.handle) {
        return;
    }
    record.handle.destroy();
    record.handle = {};
    record.stopped = true;
    unlink(record);
    // The record stays in the wait lists until they are next walked; compaction frees it.
    ++finishedSinceCompaction_;
}

void SequenceRunner::stopAll(Component& owner) {
    // The next link is read before finish() unlinks the record.
    if (!owner.hasSequences_) {
        return;
    }
    for (SequenceRecord* record = firstOfOwner_.at(&owner); record;) {
        SequenceRecord* next = record->nextOfOwner;
        if (record->running) {
            record->stopped = true;
        } else {
            finish(*record);
        }
        record = next;
    }
}

void SequenceRunner::resumeList(std::vector<SequenceRecord*>& list) {
    std::vector<SequenceRecord*> due;
    // Sequences that wait again during the walk land in the emptied list, so they run at the next
    // call and cannot disturb this loop.
    due.swap(list);
    for (SequenceRecord* record : due) {
        if (record->handle && !record->stopped) {
            resume(*record);
        }
    }
}

void SequenceRunner::resumeFrameAndTimed() {
    resumeList(nextFrame_);
    std::vector<SequenceRecord*> due;
    // Due records are all taken out before any runs. A sequence that keeps waiting zero seconds
    // would otherwise be due again at once and hold this loop forever.
    while (!timed_.empty() && timed_.front()->wakeTime <= now_) {
        std::pop_heap(timed_.begin(), timed_.end(), WakesLater{});
        due.push_back(timed_.back());
        timed_.pop_back();
    }
    for (SequenceRecord* record : due) {
        // An earlier sequence in this batch may have stopped this one.
        if (record->handle && !record->stopped) {
            resume(*record);
        }
    }
}

void SequenceRunner::resumeEndOfFrame() {
    resumeList(endOfFrame_);
    // Compacts only when the finished records are both many and over half of the total: 100
    // finished of 150 qualifies, 100 of 300 does not.
    if (finishedSinceCompaction_ > 64 && finishedSinceCompaction_ * 2 > records_.size()) {
        // Finished records may still sit in the timed heap; drop them there first.
        std::erase_if(timed_, [](const SequenceRecord* r) { return !r->handle; });
        // Erasing from the middle breaks the heap order, which the next push or pop relies on.
        std::make_heap(timed_.begin(), timed_.end(), WakesLater{});
        std::erase_if(nextFrame_, [](const SequenceRecord* r) { return !r->handle; });
        std::erase_if(endOfFrame_, [](const SequenceRecord* r) { return !r->handle; });
        // Goes last, since it frees the records that the three wait lists point to.
        std::erase_if(records_, [](const auto& r) { return !r->handle; });
        finishedSinceCompaction_ = 0;
    }
}

std::size_t SequenceRunner::running() const {
    return static_cast<std::size_t>(
        std::count_if(records_.begin(), records_.end(), [](const auto& r) { return r->handle; }));
}

}  // namespace engine
