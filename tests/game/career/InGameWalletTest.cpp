/*
 * Checks how the wallet changes a balance that the caller owns and passes in by reference, and
 * whom it tells about it. Plain additions and item charges go through without looking at the
 * funds, while the two buying methods first compare price and balance and then either charge or
 * leave the balance alone. The fixture subscribes to both wallet events and counts them, so the
 * tests can match each outcome with its announcements. The last tests follow a successful purchase
 * on to the analytics or, in debug builds, to the log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/GameFixture.h"
#include "game/career/InGameWallet.h"

namespace longhaul::test {
namespace {

class InGameWalletTest : public CareerTest {
protected:
    void SetUp() override {
        CareerTest::SetUp();
        InGameWallet::AddOnMoneyChanged([this] { ++changes; });
        // The event hands over the balance by reference. Its value is stored at once, because the
        // tests' balances are locals that are gone when their block ends.
        InGameWallet::AddOnNotEnoughFunds([this](int& balance) { shortBalances.push_back(balance); });
        item = ScriptableObject::CreateInstance<ShopItemAsset>();
        item->SetName("TestItem");
    }

    // Sets the prices on the one shared item and returns that same item, so a later call also
    // changes what an earlier reference shows. Leaving out the second price sets it back to 0.
    const ShopItemAsset& Priced(int price, int secondPrice = 0) {
        item->price = price;
        item->secondPrice = secondPrice;
        return *item;
    }

    const InGameWallet& wallet() { return InGameWallet::GetInstance(); }

    int changes = 0;
    std::vector<int> shortBalances;
    Ref<ShopItemAsset> item;
};

TEST_F(InGameWalletTest, AddingMoneyIsAnnouncedAfterTheBalanceChangedAlsoForZero) {
    int balance = 100;
    int seen = 0;
    // Reads the caller's variable during the event, so it would see 100 instead of -150 if the
    // announcement came before the change.
    InGameWallet::AddOnMoneyChanged([&] { seen = balance; });
    InGameWallet::AddMoney(0, balance);
    EXPECT_EQ(changes, 1);
    InGameWallet::AddMoney(-250, balance);
    EXPECT_EQ(balance, -150) << "payments may take the balance below zero";
    EXPECT_EQ(seen, -150) << "subscribers see the new balance";
    EXPECT_EQ(changes, 2);
}

TEST_F(InGameWalletTest, SpendingForAnItemTruncatesThePriceTimesTheFactor) {
    struct Case {
        int price;
        float factor;
        int charged;
    };
    // The product is cut to a whole number: 333 x 0.5 = 166.5 charges 166, and 7 x 0.1 = 0.7
    // charges nothing. There is no check of funds, so charging 333 takes the balance from 50 to
    // -283.
    const Case cases[] = {{333, 0.5f, 166}, {333, 1.0f, 333}, {1005, 0.9f, 904}, {0, 1.0f, 0}, {7, 0.1f, 0}};
    for (const Case& c : cases) {
        int balance = 50;
        const int before = changes;
        InGameWallet::SpendForItem(&Priced(c.price), balance, c.factor);
        EXPECT_EQ(balance, 50 - c.charged) << c.price << " x " << c.factor;
        EXPECT_EQ(changes, before + 1) << "announced also when nothing was charged";
    }

    int balance = 10;
    // A missing item is logged as an error and charges nothing.
    InGameWallet::SpendForItem(nullptr, balance, 1.0f);
    EXPECT_EQ(balance, 10);
    EXPECT_EQ(CountLog(LogType::Error, "no item"), 1);
}

TEST_F(InGameWalletTest, BuyingWithMoneyNeedsTheTruncatedPriceAndLeavesAShortBalanceAsItWas) {
    struct Case {
        int price;
        int priceOverride;
        float factor;
        int balance;
        bool bought;
        int after;
    };
    // The truncated price is what counts, and an exact match is enough: 1005 x 0.9 = 904.5 is
    // bought with 904 and refused with 903. An override of 0 means none. Any other override here
    // replaces the item's price before the factor applies, so 400 x 0.5 = 200 is refused with 199.
    const Case cases[] = {
        {1000, 0, 1.0f, 1000, true, 0},     {1000, 0, 1.0f, 999, false, 999},
        {1005, 0, 0.9f, 904, true, 0},      {1005, 0, 0.9f, 903, false, 903},
        {1000, 400, 1.0f, 400, true, 0},    {1000, 400, 0.5f, 199, false, 199},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.price) + "/" + std::to_string(c.priceOverride) + " x " + std::to_string(c.factor) +
                     " with " + std::to_string(c.balance));
        // The subscribers from SetUp keep adding up over the whole test, so both records are
        // emptied to count one row at a time.
        changes = 0;
        shortBalances.clear();
        int successes = 0;
        int failures = 0;
        int balance = c.balance;
        const bool bought = wallet().TryBuyWithMoney(Priced(c.price), balance, [&] { ++successes; }, [&] { ++failures; },
                                                     c.priceOverride, "test", c.factor);
        EXPECT_EQ(bought, c.bought);
        EXPECT_EQ(balance, c.after);
        EXPECT_EQ(successes, c.bought ? 1 : 0);
        EXPECT_EQ(failures, c.bought ? 0 : 1);
        EXPECT_EQ(changes, c.bought ? 1 : 0);
        // The shortage event carries the untouched balance, not the missing amount.
        EXPECT_EQ(shortBalances, c.bought ? std::vector<int>{} : std::vector<int>{c.balance});
    }
}

TEST_F(InGameWalletTest, BuyingWithTheSecondCurrencyChargesQuantityTimesPrice) {
    struct Case {
        int money;
        int secondPrice;
        int quantity;
        int givenPrice;
        int balance;
        bool bought;
        int after;
    };
    // The total is quantity times the given price: 3 x 7 = 21, so 20 is refused and 21 leaves 0.
    const Case cases[] = {
        {500, 7, 1, 7, 7, true, 0},  {500, 7, 3, 7, 20, false, 20}, {500, 7, 3, 7, 21, true, 0},
        {12, 0, 1, 0, 12, true, 0},  // no price given: the item's money price
        {12, 0, 1, 0, 11, false, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.quantity) + " x " + std::to_string(c.givenPrice) + " with " + std::to_string(c.balance));
        changes = 0;
        shortBalances.clear();
        int balance = c.balance;
        bool succeeded = false;
        // The failure callback is null here and two of the rows fail, so the wallet has to accept
        // a missing callback.
        const bool bought = wallet().TryBuyWithSecondCurrency(Priced(c.money, c.secondPrice), balance,
                                                              [&] { succeeded = true; }, nullptr, c.quantity,
                                                              c.givenPrice, "test");
        EXPECT_EQ(bought, c.bought);
        EXPECT_EQ(succeeded, c.bought);
        EXPECT_EQ(balance, c.after);
        EXPECT_EQ(changes, c.bought ? 1 : 0);
        EXPECT_EQ(shortBalances.size(), c.bought ? 0u : 1u);
    }
}

TEST_F(InGameWalletTest, PurchasesAreReportedToTheAnalyticsUnlessExempt) {
    // Has to come before the purchases, since debug builds write spends to the log and send
    // nothing to the analytics.
    Debug::SetDebugBuild(false);
    int balance = 1000;
    item->itemId = "part.engine";
    ASSERT_TRUE(wallet().TryBuyWithMoney(Priced(300), balance, nullptr, nullptr, 0, "parts", 0.5f));
    ASSERT_EQ(analytics.size(), 1u);
    EXPECT_EQ(analytics[0].name, "spend_virtual_currency");
    // The comparison fixes the order of the parameters as well as their text. The value is the
    // amount charged, 300 x 0.5 = 150, not the list price.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"item_name", "part.engine"}, {"virtual_currency_name", "parts"}, {"value", "150"}};
    EXPECT_EQ(analytics[0].parameters, expected);

    item->itemId.clear();
    ASSERT_TRUE(wallet().TryBuyWithSecondCurrency(Priced(0, 4), balance, nullptr, nullptr, 2, 4, "gold"));
    ASSERT_EQ(analytics.size(), 2u);
    EXPECT_EQ(analytics[1].parameters[0].second, "TestItem") << "without an item id the asset's name";
    // The value covers the whole quantity: 2 x 4 = 8.
    EXPECT_EQ(analytics[1].parameters[2].second, "8");

    item->analyticsExempt = 1;
    ASSERT_TRUE(wallet().TryBuyWithMoney(Priced(10), balance, nullptr, nullptr, 0, "parts", 1.0f));
    EXPECT_EQ(analytics.size(), 2u);
    EXPECT_FALSE(wallet().TryBuyWithMoney(Priced(100000), balance, nullptr, nullptr, 0, "parts", 1.0f));
    EXPECT_EQ(analytics.size(), 2u) << "a failed purchase reports nothing";
}

TEST_F(InGameWalletTest, DebugBuildsLogSpendsInsteadOfReportingThem) {
    Debug::SetDebugBuild(true);
    int balance = 100;
    item->itemId = "fine.speeding";
    ASSERT_TRUE(wallet().TryBuyWithMoney(Priced(40), balance, nullptr, nullptr, 0, "fines", 1.0f));
    EXPECT_TRUE(analytics.empty());
    // The log line puts the amount before the currency label, whereas the analytics parameters put
    // the label first.
    EXPECT_EQ(CountLog(LogType::Log, "Spend: fine.speeding / 40 / fines"), 1);
}

}  // namespace
}  // namespace longhaul::test
