/*
 * Checks that copies of a list share one storage block until one of them writes, and that the
 * writer alone then gets a block of its own. identity() tells whether two lists share, while
 * items() shows what each holds. The tests go from the mutating accessors to const reads, then to
 * the lone owner and the keep-alive handle, and end with a component copied by instantiate(),
 * where plain strings stay shared but object handles are remapped.
 */
#include "engine/core/SharedList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/scene/Instantiate.h"
#include "tests/support/TestWorld.h"

namespace {

using Names = engine::SharedList<std::string>;

TEST(SharedList, AWriteThroughAnyAccessorReachesOnlyTheListWritten) {
    struct Case {
        const char* name;
        std::function<void(Names&)> write;
        std::vector<std::string> expected;
    };
    // Every write starts from {"a", "b"}, and expected is what the written copy must then hold:
    // at(0) = "x" gives {"x", "b"}.
    const std::vector<Case> cases = {
        {"push_back", [](Names& l) { l.push_back("c"); }, {"a", "b", "c"}},
        {"emplace_back", [](Names& l) { l.emplace_back("c"); }, {"a", "b", "c"}},
        {"element", [](Names& l) { l[1] = "x"; }, {"a", "x"}},
        {"at", [](Names& l) { l.at(0) = "x"; }, {"x", "b"}},
        {"front", [](Names& l) { l.front() = "x"; }, {"x", "b"}},
        {"back", [](Names& l) { l.back() = "x"; }, {"a", "x"}},
        {"iterator", [](Names& l) { *l.begin() = "x"; }, {"x", "b"}},
        {"range for",
         [](Names& l) {
             // The loop variable is a mutable reference, so begin() has to unshare the list before
             // the first += lands.
             for (std::string& s : l)
                 s += "!";
         },
         {"a!", "b!"}},
        {"edit",
         [](Names& l) {
             std::vector<std::string>& items = l.edit();
             items.insert(items.begin(), "x");
         },
         {"x", "a", "b"}},
        {"resize", [](Names& l) { l.resize(1); }, {"a"}},
        {"erase", [](Names& l) { l.erase(l.begin()); }, {"b"}},
        {"clear", [](Names& l) { l.clear(); }, {}},
        {"assign a list", [](Names& l) { l = {"z"}; }, {"z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Names original = {"a", "b"};
        Names copy = original;
        // A third holder keeps the block shared after copy leaves it, so the last check can
        // compare two lists that took no part in the write.
        Names other = original;
        EXPECT_EQ(copy.identity(), original.identity()) << "copies share until written";
        c.write(copy);
        EXPECT_EQ(copy.items(), c.expected);
        EXPECT_EQ(original.items(), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(other.items(), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(other.identity(), original.identity()) << "the others still share";
    }
}

TEST(SharedList, ReadingNeverUnshares) {
    const Names original = {"a", "b"};
    Names copy = original;
    // Reads go through a const reference, because the non-const accessors hand out writable items
    // and so have to unshare.
    const Names& view = copy;
    std::string joined;
    for (const std::string& s : view) {
        joined += s;
    }
    // The loop gives "ab", then view[1], front() and back() add "b", "a" and "b".
    EXPECT_EQ(joined + view[1] + view.front() + view.back(), "abbab");
    EXPECT_EQ(copy.identity(), original.identity());
}

TEST(SharedList, TheOneOwnerWritesInPlaceAndAKeptAliveListIsNeverWritten) {
    Names list = {"a"};
    const void* before = list.identity();
    list.push_back("b");
    EXPECT_EQ(list.identity(), before) << "nobody else holds it: no copy";

    const auto kept = list.keepAlive();
    list.push_back("c");
    // kept still holds the old block, so its address cannot be reused and a different identity
    // means a real move to a new one.
    EXPECT_NE(list.identity(), before) << "a holder that only keeps it alive still counts";
    EXPECT_EQ(static_cast<const std::vector<std::string>*>(kept.get())->size(), 2u);
}

/// Holds one list whose items copy whole and one whose items are handles to remap.
class SharedListHolder : public engine::Component {
  public:
    engine::SharedList<std::string> names;
    engine::SharedList<engine::ObjectRef> targets;
};
const engine::Registration<SharedListHolder> holderRegistration("SharedListHolder", [](auto& t) {
    t.field("names", &SharedListHolder::names);
    t.field("targets", &SharedListHolder::targets);
});

TEST(SharedList, TemplateCopiesSharePlainItemsAndRemapHandles) {
    test::TestWorld w;
    auto& original = w.object("original");
    auto& child = w.object("child", &original);
    auto& outside = w.object("outside");
    auto& holder = original.addComponent<SharedListHolder>();
    holder.names = {"a", "b"};
    // One target lies inside the copied tree and one outside it, so both outcomes show: the first
    // handle must follow the copy, the second must stay.
    holder.targets = {engine::ObjectRef(&child), engine::ObjectRef(&outside)};

    engine::GameObject& copy = engine::instantiate(original);
    auto& copied = *copy.getComponent<SharedListHolder>();
    EXPECT_EQ(copied.names.identity(), holder.names.identity());
    ASSERT_EQ(copied.targets.size(), 2u);
    EXPECT_EQ(copied.targets[0].get(), copy.findChild("child")) << "the copy's own child";
    EXPECT_EQ(copied.targets[1].get(), &outside);
    EXPECT_EQ(holder.targets[0].get(), &child) << "the original keeps its own";

    copied.names.push_back("c");
    EXPECT_EQ(holder.names.size(), 2u);
}

}  // namespace
