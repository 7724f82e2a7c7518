/*
 * Tests game objects inside a TestWorld: names and tags shared between copies, the order of
 * children and components, lookups through the world, and the list of changed transforms. Most
 * tests are tables whose cases hold a change as a function; a new world is built for each case,
 * the change is applied, and the result is compared with the expected lists. Destroying takes
 * effect over a frame, so the tests run one between destroy and the checks that depend on it.
 * Copies are made by instantiating an object already marked as a template.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/SharedText.h"
#include "engine/core/World.h"
#include "engine/scene/Instantiate.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::GameObject;
using engine::SharedText;

/// A component whose copies tell which of their template's components they came from.
class OrderProbe : public engine::Component {
  public:
    // Registered as a field below, and expected to arrive in copies made by instantiate.
    std::string label;
};
// An object at namespace scope, so the type is registered during start-up, before the tests create
// components of it.
const engine::Registration<OrderProbe> registration("OrderProbe", [](auto& t) {
    t.field("label", &OrderProbe::label);
});

// Copies the names out, so that a whole list can be compared at once and a failure prints both
// lists.
std::vector<std::string> namesOf(const std::vector<GameObject*>& objects) {
    std::vector<std::string> names;
    for (const GameObject* o : objects) {
        names.push_back(o->name());
    }
    return names;
}

/// A template "enemy" (tagged "Enemy") with the children "head" and "gun", and three copies.
struct CopiedCrowd {
    // Members are built in the order they are declared: the world has to come first because the
    // three references below are objects made in it, and the children need enemy as their parent.
    test::TestWorld w;
    GameObject& enemy = w.object("enemy");
    GameObject& head = w.object("head", &enemy);
    GameObject& gun = w.object("gun", &enemy);
    std::vector<GameObject*> copies;

    // The head is tagged as well but the gun is not, so a copy adds two objects tagged "Enemy" and
    // one with the default tag.
    CopiedCrowd() {
        enemy.setTag("Enemy");
        head.setTag("Enemy");
        // Marked before copying. The tests expect lookups by name and tag to pass over the
        // template and find the copies.
        w.world.markTemplate(enemy);
        for (int i = 0; i < 3; ++i) {
            copies.push_back(&engine::instantiate(enemy));
        }
        w.frame();
    }
};

TEST(GameObject, CopiesShareTheirNamesButEachRenamesOnlyItself) {
    struct Case {
        const char* what;
        std::function<void(CopiedCrowd&)> change;
        // Names of the template and of each copy's head, after the change.
        std::vector<std::string> heads;
        const char* foundAsHead;  // the copy (by index into copies) find("head") returns: "0", ...
    };
    // The four names are the template's head, then those of copies 0, 1 and 2. With copy 0's head
    // renamed to "helmet", a search for "head" must move on to copy 1, hence "1"; renaming the
    // template's head changes nothing for the search, hence "0".
    const std::vector<Case> cases = {
        {"nothing", [](CopiedCrowd&) {}, {"head", "head", "head", "head"}, "0"},
        {"the first copy's head renamed",
         [](CopiedCrowd& c) { c.copies[0]->findChild("head")->setName("helmet"); },
         {"head", "helmet", "head", "head"},
         "1"},
        {"the template's head renamed",
         [](CopiedCrowd& c) { c.head.setName("skull"); },
         {"skull", "head", "head", "head"},
         "0"},
        {"renamed and named back",
         [](CopiedCrowd& c) {
             // The reference is kept because a second findChild("head") would no longer find the
             // object after the first renaming.
             GameObject& h = *c.copies[0]->findChild("head");
             h.setName("a name long enough to live on the heap, past any small buffer");
             h.setName("head");
         },
         {"head", "head", "head", "head"},
         "0"},
        {"a copy's head emptied",
         [](CopiedCrowd& c) { c.copies[0]->findChild("head")->setName(""); },
         {"head", "", "head", "head"},
         "1"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        CopiedCrowd c;
        test.change(c);
        std::vector<std::string> heads{c.head.name()};
        for (GameObject* copy : c.copies) {
            // Takes the head by its place as first child, since a case may have changed its name.
            // It is first because CopiedCrowd makes it before the gun.
            heads.push_back(copy->transform().children().front()->gameObject().name());
        }
        EXPECT_EQ(heads, test.heads);
        GameObject* found = c.w.world.find("head");
        ASSERT_NE(found, nullptr);
        // Heads look alike by name, so the one found is identified by the copy that is its parent.
        EXPECT_EQ(found->parent(), c.copies[std::stoi(test.foundAsHead)])
            << "the first active one, never the template";
        for (GameObject* copy : c.copies) {
            EXPECT_EQ(copy->name(), "enemy");
            EXPECT_EQ(copy->tag(), "Enemy");
            EXPECT_TRUE(copy->findChild("gun")->compareTag("Untagged"));
        }
    }
}

// Three copies with two tagged objects each give 6. Retagging one copy's root leaves its head as
// "Enemy", so the count falls by one to 5 and not by two.
TEST(GameObject, TagsOfCopiesAreFoundAndChangedOnePerObject) {
    CopiedCrowd c;
    EXPECT_EQ(c.w.world.findAllWithTag("Enemy").size(), 6u) << "three copies and their heads";
    c.copies[1]->setTag("Boss");
    EXPECT_EQ(c.w.world.findWithTag("Boss"), c.copies[1]);
    EXPECT_EQ(c.w.world.findAllWithTag("Enemy").size(), 5u);
    EXPECT_EQ(c.enemy.tag(), "Enemy") << "the template keeps its tag";
    EXPECT_EQ(c.w.world.findWithTag("enemy"), nullptr) << "tags compare exactly";
}

TEST(GameObject, ANameNoObjectHoldsAnyMoreIsLetGo) {
    // Every object's first tag: held here so that the count below is of names only.
    const SharedText untagged("Untagged");
    // The baseline is taken while untagged is alive, so the default tag is already counted when
    // the first object is made.
    const std::size_t before = SharedText::distinctTexts();
    {
        test::TestWorld w;
        // The address of the world is worked into the name to keep it from matching a text held
        // elsewhere, which would leave the count unchanged and fail the check for one new entry.
        const std::string unique = "a name no other object in this process has, " +
                                   std::to_string(reinterpret_cast<std::uintptr_t>(&w));
        GameObject& first = w.object(unique);
        GameObject& second = w.object(unique);
        EXPECT_EQ(SharedText::distinctTexts(), before + 1) << "one entry for both";
        // Compares addresses, not text: both objects must return the very same string.
        EXPECT_EQ(&first.name(), &second.name()) << "shared, not copied";
        // With the first holder gone the text must stay, because the second object still holds it.
        w.world.destroy(first);
        w.frame();
        EXPECT_EQ(second.name(), unique);
        // The new name adds an entry and the old one loses its last holder, so the total is again
        // one above the baseline.
        second.setName(unique + " renamed");
        EXPECT_EQ(SharedText::distinctTexts(), before + 1)
            << "the old name went with its last holder";
        w.world.destroy(second);
        w.frame();
        EXPECT_EQ(w.world.find(unique + " renamed"), nullptr);
    }
    // Checked outside the block, once the world has been destroyed, so an entry left behind by any
    // of its objects would show.
    EXPECT_EQ(SharedText::distinctTexts(), before);
}

TEST(GameObject, WorldsOnTwoThreadsNameTheirObjectsSafely) {
    // Each world on its own thread, as the engine allows; the names they share are counted for
    // both, so neither frees the other's.
    const SharedText untagged("Untagged");
    const std::size_t before = SharedText::distinctTexts();
    // Builds the world inside the thread that uses it, so the two threads have no world in common,
    // just the table of shared texts.
    auto run = [](int seed, bool& ok) {
        test::TestWorld w(static_cast<std::uint64_t>(seed));
        // Each round creates the names and lets them go again. Over 200 rounds the two threads get
        // many chances for one to drop a shared text while the other is taking it up.
        for (int round = 0; round < 200; ++round) {
            GameObject& root = w.object("shared root");
            // Places 0, 2 and 4 get a name that belongs to this thread's seed, places 1 and 3 the
            // name both threads use. Shared and unshared texts are thus counted side by side.
            for (int i = 0; i < 5; ++i) {
                w.object(i % 2 ? "shared child" : "own child " + std::to_string(seed), &root)
                    .setTag("Shared");
            }
            // Failures are noted in a flag and asserted after the threads have ended. Each thread
            // has its own flag, and joining makes its value visible here, so no lock is needed.
            if (root.findChild("shared child") == nullptr ||
                root.transform().children().size() != 5) {
                ok = false;
            }
            w.world.destroy(root);
            w.frame();
        }
    };
    bool firstOk = true, secondOk = true;
    // std::thread copies its arguments, so std::ref is needed for the flag to reach run as a
    // reference.
    std::thread first(run, 1, std::ref(firstOk));
    std::thread second(run, 2, std::ref(secondOk));
    first.join();
    second.join();
    EXPECT_TRUE(firstOk);
    EXPECT_TRUE(secondOk);
    // Both worlds ended with their threads, so the count must be back at the baseline; a lost
    // update on either side would leave it too high or too low.
    EXPECT_EQ(SharedText::distinctTexts(), before);
}

TEST(GameObject, ChildrenKeepTheOrderTheyCameIn) {
    struct Case {
        const char* what;
        std::function<void(test::TestWorld&, GameObject& parent, std::vector<GameObject*>& abc)>
            change;
        // The names expected under parent after the change, first to last.
        std::vector<std::string> children;
    };
    const std::vector<Case> cases = {
        {"as made", [](auto&, auto&, auto&) {}, {"a", "b", "c"}},
        {"the middle one leaves",
         [](auto&, auto&, auto& abc) { abc[1]->setParent(nullptr); },
         {"a", "c"}},
        {"it comes back, last",
         [](auto&, GameObject& parent, auto& abc) {
             // Leaving gives up the place: on its return the child goes to the end, so a, b, c
             // becomes a, c, b.
             abc[1]->setParent(nullptr);
             abc[1]->setParent(&parent);
         },
         {"a", "c", "b"}},
        {"the first is destroyed",
         [](test::TestWorld& w, auto&, auto& abc) {
             // The frame lets the destruction finish before the children are listed.
             w.world.destroy(*abc[0]);
             w.frame();
         },
         {"b", "c"}},
        {"all leave, then one comes back",
         [](auto&, GameObject& parent, auto& abc) {
             // The list is emptied completely and then filled again, which checks that nothing of
             // the old order is left over.
             for (GameObject* o : abc) {
                 o->setParent(nullptr);
             }
             abc[2]->setParent(&parent);
         },
         {"c"}},
        {"all leave",
         [](auto&, auto&, auto& abc) {
             for (GameObject* o : abc) {
                 o->setParent(nullptr);
             }
         },
         {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        test::TestWorld w;
        GameObject& parent = w.object("parent");
        // The elements of a braced list are evaluated from left to right, so a, b and c are made
        // in that order.
        std::vector<GameObject*> abc{&w.object("a", &parent), &w.object("b", &parent),
                                     &w.object("c", &parent)};
        test.change(w, parent, abc);
        EXPECT_EQ(namesOf(parent.children()), test.children);
        for (GameObject* child : parent.children()) {
            // The link has to agree in both directions: whoever is listed as a child must name
            // this object as its parent.
            EXPECT_EQ(child->parent(), &parent);
        }
    }
}

TEST(GameObject, ACopyKeepsItsTemplatesChildAndComponentOrder) {
    test::TestWorld w;
    GameObject& source = w.object("source");
    // Every child gets a leaf of its own, so a copy that mixed up the levels or attached a leaf to
    // the wrong child would be noticed.
    for (const char* name : {"first", "second", "third"}) {
        GameObject& child = w.object(name, &source);
        w.object(std::string(name) + " leaf", &child);
    }
    for (const char* label : {"p1", "p2", "p3"}) {
        // Three components of one type differ by their label alone, which makes their order in the
        // copy visible.
        source.addComponent<OrderProbe>().label = label;
    }
    w.world.markTemplate(source);
    GameObject& copy = engine::instantiate(source);
    EXPECT_EQ(namesOf(copy.children()), (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(namesOf(copy.findChild("second")->children()),
              (std::vector<std::string>{"second leaf"}));
    // "third leaf" is a grandchild of the copy, so findChild has to search below the direct
    // children.
    EXPECT_EQ(copy.findChild("third leaf")->parent(), copy.findChild("third"))
        << "found depth first under its own parent";
    std::vector<std::string> labels;
    for (OrderProbe* probe : copy.getComponents<OrderProbe>()) {
        labels.push_back(probe->label);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"p1", "p2", "p3"}));
}

// An object's name and tag are held as one shared pair: a change of either leaves the other as
// it was, on that object alone, and the world's lookups follow at once.
TEST(GameObject, ANameOrTagChangeLeavesTheOtherAndTheOtherCopies) {
    struct Case {
        const char* what;
        std::function<void(GameObject&)> change;
        const char* name;
        const char* tag;
    };
    // The cases change the two values one at a time, in either order, through empty text and back,
    // because each step has to form a new pair without disturbing the other half.
    const std::vector<Case> cases = {
        {"renamed", [](GameObject& o) { o.setName("brute"); }, "brute", "Enemy"},
        {"retagged", [](GameObject& o) { o.setTag("Boss"); }, "enemy", "Boss"},
        {"both, tag first",
         [](GameObject& o) {
             o.setTag("Boss");
             o.setName("brute");
         },
         "brute", "Boss"},
        {"name emptied", [](GameObject& o) { o.setName(""); }, "", "Enemy"},
        {"both emptied",
         [](GameObject& o) {
             o.setName("");
             o.setTag("");
         },
         "", ""},
        {"emptied, then named and tagged again",
         [](GameObject& o) {
             o.setName("");
             o.setTag("");
             o.setTag("Enemy");
             o.setName("enemy");
         },
         "enemy", "Enemy"},
        {"given its own values again",
         [](GameObject& o) {
             o.setName("enemy");
             o.setTag("Enemy");
         },
         "enemy", "Enemy"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        CopiedCrowd c;
        GameObject& changed = *c.copies[0];
        test.change(changed);
        EXPECT_EQ(changed.name(), test.name);
        EXPECT_EQ(changed.tag(), test.tag);
        EXPECT_TRUE(changed.compareTag(test.tag));
        // The template and the two untouched copies began with the same name and tag, so a change
        // made in place to what they share would show up here.
        for (GameObject* other : {&c.enemy, c.copies[1], c.copies[2]}) {
            EXPECT_EQ(other->name(), "enemy");
            EXPECT_EQ(other->tag(), "Enemy");
        }
        EXPECT_EQ(changed.findChild("head")->tag(), "Enemy") << "its children keep theirs";
        const std::vector<GameObject*> tagged = c.w.world.findAllWithTag(test.tag);
        // Exactly one: zero would mean the lookup missed the change, two that the object was
        // entered twice. This holds for the empty tag as well.
        EXPECT_EQ(std::count(tagged.begin(), tagged.end(), &changed), 1);
        // The comparison goes through string_view because comparing two const char* would compare
        // addresses. Where the name is still "enemy", the next check covers the search.
        if (std::string_view(test.name) != "enemy") {
            EXPECT_EQ(c.w.world.find(test.name), &changed);
        }
        // Copy 0 is found while it bears the name; once it is renamed or its name emptied, copy 1
        // is next in line.
        EXPECT_EQ(c.w.world.find("enemy"),
                  test.name == std::string_view("enemy") ? c.copies[0] : c.copies[1])
            << "the first active copy of that name";
    }
}

// A component list keeps the order components came in, through growing past its room and
// through components destroyed at its front, middle and back, and finds by type in that order.
TEST(GameObject, ComponentsKeepTheOrderTheyCameIn) {
    struct Case {
        const char* what;
        std::vector<int> destroyed;  // places among the five, in the order destroyed
        bool addAfter;
        std::vector<std::string> labels;
    };
    // Places refer to the original five, whatever has been destroyed since. {3, 1} therefore
    // removes c3 and c1 and leaves c0, c2 and c4, after which "late" joins at the end.
    const std::vector<Case> cases = {
        {"as added", {}, false, {"c0", "c1", "c2", "c3", "c4"}},
        {"the first destroyed", {0}, false, {"c1", "c2", "c3", "c4"}},
        {"an inner one destroyed", {2}, false, {"c0", "c1", "c3", "c4"}},
        {"the last destroyed", {4}, false, {"c0", "c1", "c2", "c3"}},
        {"two destroyed, then one added", {3, 1}, true, {"c0", "c2", "c4", "late"}},
        {"all destroyed, then one added", {0, 1, 2, 3, 4}, true, {"late"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        test::TestWorld w;
        GameObject& object = w.object("holder");
        // Keeps the components by their original place, so that a case's numbers stay valid while
        // the object's own list shrinks.
        std::vector<OrderProbe*> probes;
        for (int i = 0; i < 5; ++i) {
            probes.push_back(&object.addComponent<OrderProbe>());
            probes.back()->label = "c" + std::to_string(i);
        }
        for (int place : test.destroyed) {
            w.world.destroy(*probes[place]);
        }
        // Runs before the late component is added and the list is read, so the destroyed ones are
        // gone by then.
        w.frame();
        if (test.addAfter) {
            object.addComponent<OrderProbe>().label = "late";
        }
        std::vector<std::string> labels;
        for (const auto& component : object.components()) {
            // The cast is unchecked and relies on the holder's list containing nothing but
            // OrderProbe components.
            labels.push_back(static_cast<const OrderProbe&>(*component).label);
        }
        EXPECT_EQ(labels, test.labels);
        // Every case leaves at least one component, so labels.front() exists. The single lookup
        // must return the first of the type in list order.
        ASSERT_NE(object.getComponent<OrderProbe>(), nullptr);
        EXPECT_EQ(object.getComponent<OrderProbe>()->label, test.labels.front());
        EXPECT_EQ(object.getComponents<OrderProbe>().size(), test.labels.size());
    }
}

}  // namespace

namespace {

// Follows the protocol of takeTransformChanges: a first call that reports no complete list, then
// the changes, then a call that must list them, and a last one that must find nothing new.
TEST(GameObject, TheWorldNamesTheTransformsThatChangedOrSaysItCannot) {
    struct Case {
        const char* name;
        // Makes the changes, returns the objects expected in the list (in order, repeats kept).
        std::function<std::vector<const GameObject*>(test::TestWorld&, GameObject&, GameObject&)>
            change;
        // What the second call is expected to return: true when the list is complete, false when
        // changes are missing from it or cannot be expressed in it.
        bool whole = true;
        // The most entries the list may hold, passed to each call.
        std::size_t room = 8;
    };
    using Objects = std::vector<const GameObject*>;
    const Case cases[] = {
        {"nothing", [](auto&, auto&, auto&) { return Objects{}; }},
        {"a move and a turn",
         [](auto&, GameObject& a, GameObject& b) {
             // Position, rotation and scale each count as a change. The object a appears twice
             // because repeats are kept in the order they happened and not merged.
             a.transform().setPosition({1.0f, 0.0f, 0.0f});
             b.transform().setLocalRotation(glm::angleAxis(1.0f, engine::Vec3(0.0f, 1.0f, 0.0f)));
             a.transform().setLocalScale(engine::Vec3(2.0f));
             return Objects{&a, &b, &a};
         }},
        {"values written as they were",
         [](auto&, GameObject& a, GameObject&) {
             // Writing back the current value must not count as a change, so the expected list is
             // empty.
             a.transform().setLocalPosition(a.transform().localPosition());
             a.setLayer(a.layer());
             return Objects{};
         }},
        {"a layer",
         [](auto&, GameObject& a, auto&) {
             a.setLayer(4);
             return Objects{&a};
         }},
        {"a new parent",
         [](auto&, GameObject& a, GameObject& b) {
             // The child alone is expected in the list; the new parent's own transform has not
             // changed.
             b.transform().setParent(&a.transform(), false);
             return Objects{&b};
         }},
        {"more than the room",
         [](auto&, GameObject& a, auto&) {
             // Three moves with room for two: the first two are listed and the call must return
             // false to say that the list falls short.
             for (int i = 1; i <= 3; ++i) {
                 a.transform().setPosition({static_cast<float>(i), 0.0f, 0.0f});
             }
             return Objects{&a, &a};
         },
         false, 2},
        {"something destroyed",
         [](test::TestWorld& w, GameObject& a, auto&) {
             // The move is still listed, but the destruction makes the answer false, as the list
             // names changed transforms and cannot tell of one that is gone.
             a.transform().setPosition({1.0f, 0.0f, 0.0f});
             w.world.destroy(w.object("doomed"));
             w.frames(1);
             return Objects{&a};
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestWorld w;
        GameObject& a = w.object("a");
        GameObject& b = w.object("b");
        std::vector<const engine::Transform*> changed;
        // Has to come before the change: it is from this call on that changes are expected in the
        // list, which is also why the making of a and b does not appear there.
        EXPECT_FALSE(w.world.takeTransformChanges(changed, c.room)) << "nobody asked for them";
        const Objects expected = c.change(w, a, b);
        EXPECT_EQ(w.world.takeTransformChanges(changed, c.room), c.whole);
        Objects listed;
        // Compared through the owning objects, since a case returns objects and not transforms.
        for (const engine::Transform* t : changed) {
            listed.push_back(&t->gameObject());
        }
        EXPECT_EQ(listed, expected);
        // Even after a list that overflowed or followed a destruction, the next one starts afresh:
        // complete and empty.
        EXPECT_TRUE(w.world.takeTransformChanges(changed, c.room)) << "and the next list is whole";
        EXPECT_TRUE(changed.empty());
    }
}

}  // namespace
