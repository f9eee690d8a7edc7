/*
 * Checks the reference-counted twAutoPointer using objects that add one to a caller's counter when
 * built and take one away when destroyed. Each test reads that counter to see how many objects are
 * still alive after copies, assignments, resets, casts and swaps. Separate cases cover
 * dereferencing null, self-assignment, assigning from a source that only the target keeps alive,
 * deleting through a non-polymorphic base, containers of pointers and copying on several threads.
 * The last test checks the atomic helpers, which return the value the word held before the call.
 */
#include "misc/twAutoPointer.h"
#include "misc/twException.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using misc::twAutoPointer;

namespace {

// While an instance exists it adds one to *alive, so *alive equals the number of live instances
// that share that counter.
struct Counted {
    explicit Counted(int* alive) : alive_(alive) { ++*alive_; }
    virtual ~Counted() { --*alive_; }
    int* alive_;
};

struct Derived : Counted {
    using Counted::Counted;
};

// Non-polymorphic base: deleting a Leaf through it would be undefined, so the count block must
// remember the type the object was created with.
struct PlainBase {
    int tag = 0;
};
struct Leaf : PlainBase {
    explicit Leaf(int* alive) : alive_(alive) { ++*alive_; }
    ~Leaf() { --*alive_; }
    int* alive_;
};

// Holds the following node through a twAutoPointer, so releasing the head frees the chain one link
// at a time unless another holder still keeps a link.
struct Node {
    explicit Node(int* alive) : alive_(alive) { ++*alive_; }
    ~Node() { --*alive_; }
    twAutoPointer<Node> next;
    int* alive_;
};

} // namespace

TEST(twAutoPointer, NullPointerIsEmptyAndThrowsOnDereference) {
    twAutoPointer<Counted> p(static_cast<Counted*>(nullptr));
    EXPECT_TRUE(p.IsNull());
    EXPECT_EQ(p.UseCount(), 0);
    try {
        (void)*p;
        FAIL() << "no exception";
    } catch (const misc::twException& e) {
        EXPECT_EQ(e.GetErrorCode(), 0);
        EXPECT_EQ(e.GetErrorMessage(), L"Accessing TW_NULL pointer");
    }
    EXPECT_THROW((void)p->alive_, misc::twException);
}

TEST(twAutoPointer, ObjectIsDestroyedOnceWhenTheLastHolderGoes) {
    int alive = 0;
    {
        twAutoPointer<Counted> a(new Counted(&alive));
        twAutoPointer<Counted> b(a);
        twAutoPointer<Counted> c;
        c = b;
        // a, b and c share one count, so it is 3. After a.Reset and the empty assignment to b,
        // only c holds the object, leaving alive at 1 and the count at 1.
        EXPECT_EQ(a.UseCount(), 3);
        a.Reset();
        b = twAutoPointer<Counted>();
        EXPECT_EQ(alive, 1);
        EXPECT_EQ(c.UseCount(), 1);
    }
    EXPECT_EQ(alive, 0);
}

TEST(twAutoPointer, SelfAssignmentKeepsObjectAndCount) {
    int alive = 0;
    twAutoPointer<Counted> a(new Counted(&alive));
    twAutoPointer<Counted>& alias = a;
    a = alias;
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(a.UseCount(), 1);
}

TEST(twAutoPointer, AssigningEmptyReleasesTheHolder) {
    int alive = 0;
    twAutoPointer<Counted> a(new Counted(&alive));
    a = twAutoPointer<Counted>();
    EXPECT_TRUE(a.IsNull());
    EXPECT_EQ(alive, 0);
}

TEST(twAutoPointer, AssigningFromAnObjectTheOldReferenceKeepsAliveIsSafe) {
    int alive = 0;
    twAutoPointer<Node> p(new Node(&alive));
    p->next = twAutoPointer<Node>(new Node(&alive));
    p->next->next = twAutoPointer<Node>(new Node(&alive));
    // p holds the last reference to the head; the source lives inside it.
    p = p->next;
    EXPECT_EQ(alive, 2);
    p = p->next;
    EXPECT_EQ(alive, 1);
    p = p->next;
    EXPECT_EQ(alive, 0);
    EXPECT_TRUE(p.IsNull());
}

TEST(twAutoPointer, DeletesThroughTheCreatedType) {
    int alive = 0;
    {
        // PlainBase has no virtual destructor, so alive dropping back to 0 shows that ~Leaf ran.
        twAutoPointer<PlainBase> base(new Leaf(&alive));
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0);
}

TEST(twAutoPointer, ConvertsToBaseAndCastsBack) {
    int alive = 0;
    twAutoPointer<Derived> d(new Derived(&alive));
    twAutoPointer<Counted> base;
    base = d;
    EXPECT_EQ(d.UseCount(), 2);
    // Converting to a const base shares the same count, so d, base and constant make 3 holders.
    twAutoPointer<const Counted> constant(base);
    EXPECT_EQ(d.UseCount(), 3);
    auto back = base.DynamicCast<Derived>();
    EXPECT_EQ(back.Get(), d.Get());
    // Counted and PlainBase are unrelated, so the cast gives an empty pointer instead of throwing.
    EXPECT_TRUE(base.DynamicCast<PlainBase>().IsNull());
    d.Reset();
    base.Reset();
    constant.Reset();
    // back is now the only holder left, so the object survives the other three resets.
    EXPECT_EQ(alive, 1);
    back.Reset();
    EXPECT_EQ(alive, 0);
}

TEST(twAutoPointer, SwapExchangesObjects) {
    int alive = 0;
    twAutoPointer<Counted> a(new Counted(&alive));
    twAutoPointer<Counted> b;
    Counted* raw = a.Get();
    a.Swap(b);
    EXPECT_TRUE(a.IsNull());
    EXPECT_EQ(b.Get(), raw);
    EXPECT_EQ(b.UseCount(), 1);
}

TEST(twAutoPointer, SequenceOfSharedPointersReleasesEveryElement) {
    int alive = 0;
    using List = std::vector<twAutoPointer<Counted>>;
    twAutoPointer<Counted> kept;
    {
        twAutoPointer<List> list(new List);
        for (int i = 0; i < 4; ++i)
            list->push_back(twAutoPointer<Counted>(new Counted(&alive)));
        // kept shares element 2. When list and copy leave scope the vector is destroyed and frees
        // its other three elements, leaving alive at 1 with kept as the only holder.
        kept = (*list)[2];
        twAutoPointer<List> copy(list);
    }
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(kept.UseCount(), 1);
}

TEST(twAutoPointer, ReleaseRangeDropsEachReference) {
    int alive = 0;
    twAutoPointer<Counted> items[3] = {twAutoPointer<Counted>(new Counted(&alive)),
                                       twAutoPointer<Counted>(new Counted(&alive)), twAutoPointer<Counted>()};
    misc::ReleaseRange(items, items + 3);
    EXPECT_EQ(alive, 0);
}

TEST(twAutoPointer, CopiesOnManyThreadsCountCorrectly) {
    int alive = 0;
    twAutoPointer<Counted> shared(new Counted(&alive));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([shared] {
            for (int i = 0; i < 20000; ++i) {
                twAutoPointer<Counted> copy(shared);
                twAutoPointer<Counted> other;
                other = copy;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(shared.UseCount(), 1);
    shared.Reset();
    EXPECT_EQ(alive, 0);
}

TEST(LockPrimitives, ReturnThePreviousValue) {
    std::atomic<std::uint32_t> word{0};
    // Stores 1 because the word holds 0, and returns that 0. The next call expects 0 but finds 1,
    // so it stores nothing and returns 1.
    EXPECT_EQ(misc::AtomicCompareExchange(word, 1, 0), 0u);
    EXPECT_EQ(misc::AtomicCompareExchange(word, 5, 0), 1u);
    EXPECT_EQ(word.load(), 1u);
    EXPECT_EQ(misc::AtomicExchange(word, 0), 1u);
    EXPECT_EQ(word.load(), 0u);
}
