// The one singleton holder: made once on first use, kept across calls, dropped by reset and by
// ResetAllSingletons (with each holder's reset hook), a failing maker keeps nothing, and asking
// for an instance from inside its own making fails loudly instead of deadlocking.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/Singleton.h"

namespace {

struct Counter {
    int value = 0;
};

platform::Singleton<Counter>& First() {
    static platform::Singleton<Counter> holder("test::First");
    return holder;
}

int hookRuns = 0;
platform::Singleton<Counter>& Second() {
    static platform::Singleton<Counter> holder("test::Second", [] { ++hookRuns; });
    return holder;
}

std::shared_ptr<Counter> Make() { return std::make_shared<Counter>(); }

// The holders are process-wide: each test starts with none of them made.
class Singleton : public ::testing::Test {
  protected:
    Singleton() { platform::ResetAllSingletons(); }
    ~Singleton() override { platform::ResetAllSingletons(); }
};

TEST_F(Singleton, IsMadeOnceAndKeptUntilReset) {
    int made = 0;
    auto maker = [&] {
        ++made;
        return Make();
    };
    Counter& a = First().get(maker);
    a.value = 7;
    EXPECT_EQ(First().get(maker).value, 7);
    EXPECT_EQ(made, 1);
    First().reset();
    EXPECT_EQ(First().current(), nullptr);
    EXPECT_EQ(First().get(maker).value, 0);
    EXPECT_EQ(made, 2);
}

TEST_F(Singleton, ResetAllDropsEveryHolderAndRunsTheirHooks) {
    First().get(Make).value = 1;
    Second().get(Make).value = 2;
    hookRuns = 0;
    platform::ResetAllSingletons();
    EXPECT_EQ(First().current(), nullptr);
    EXPECT_EQ(Second().current(), nullptr);
    EXPECT_EQ(hookRuns, 1);
}

// A manager made with the help of another (its threads use it) must go first, whichever holder
// was used first.
TEST_F(Singleton, ResetAllDropsTheMostRecentlyMadeFirst) {
    platform::ResetAllSingletons();
    std::vector<const char*> dropped;
    struct Noting {
        std::vector<const char*>& dropped;
        const char* name;
        ~Noting() { dropped.push_back(name); }
    };
    static platform::Singleton<Noting> user("test::User");
    static platform::Singleton<Noting> used("test::Used");
    user.get([&] {
        used.get([&] { return std::shared_ptr<Noting>(new Noting{dropped, "used"}); });
        return std::shared_ptr<Noting>(new Noting{dropped, "user"});
    });
    platform::ResetAllSingletons();
    EXPECT_EQ(dropped, (std::vector<const char*>{"user", "used"}));
}

TEST_F(Singleton, AFailingMakerKeepsNothingAndTheNextCallTriesAgain) {
    EXPECT_THROW(First().get([]() -> std::shared_ptr<Counter> { throw std::runtime_error("no settings"); }),
                 std::runtime_error);
    EXPECT_THROW(First().get([] { return std::shared_ptr<Counter>(); }), std::logic_error);
    EXPECT_EQ(First().current(), nullptr);
    EXPECT_EQ(First().get(Make).value, 0);
}

TEST_F(Singleton, AskingForItselfWhileBeingMadeIsAnErrorNotADeadlock) {
    EXPECT_THROW(First().get([] {
        First().get(Make);
        return Make();
    }),
                 std::logic_error);
    EXPECT_EQ(First().current(), nullptr);
}

TEST_F(Singleton, ConcurrentFirstUsesAgreeOnOneInstance) {
    std::vector<std::thread> threads;
    std::vector<Counter*> seen(8);
    for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = &First().get(Make); });
    for (auto& t : threads) t.join();
    for (Counter* c : seen) EXPECT_EQ(c, seen[0]);
}

}  // namespace
