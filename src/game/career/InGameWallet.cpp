/*
 * Changes a balance the caller passes by reference and announces the change through a static
 * event. AddMoney and SpendForItem apply their amount without asking whether the balance covers
 * it, while the two Try methods check first and then share Charge. New balances go through Added,
 * which keeps them within the int range.
 */
#include "game/career/InGameWallet.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "game/services/AnalyticsManager.h"
#include "game/core/SceneSingleton.h"

namespace longhaul {
namespace {

// The balance after adding `amount`, held at the ends of the int range.
int Added(int balance, std::int64_t amount) {
    // The sum is formed in 64 bits, so it cannot wrap before it is clamped: 2147483600 plus 100
    // gives 2147483647.
    return static_cast<int>(std::clamp<std::int64_t>(balance + amount, INT_MIN, INT_MAX));
}

}  // namespace

// The slot is taken by reference so that the new wallet is stored in it and later calls find it
// there.
InGameWallet& InGameWallet::GetInstance() {
    auto& slot = LazyInstanceSlot<InGameWallet>();
    if (!slot) slot = std::make_unique<InGameWallet>();
    return *slot;
}

void InGameWallet::AddMoney(int amount, int& balance) {
    balance = Added(balance, amount);
    RaiseMoneyChanged();
}

void InGameWallet::SpendForItem(const ShopItemAsset* item, int& balance, float factor) {
    if (!item) {
        Debug::LogError("InGameWallet.SpendForItem: no item to charge");
        return;
    }
    // A price of 999 at factor 0.5 gives 499.5, so 499 is taken. The balance may go below zero
    // here.
    balance = Added(balance, -static_cast<std::int64_t>(static_cast<float>(item->price) * factor));
    RaiseMoneyChanged();
}

// The caller must have checked the funds. The balance changes before the event because subscribers
// read it themselves, and onSuccess runs last, so it finds the charge already applied.
void InGameWallet::Charge(const ShopItemAsset& item, int& balance, int amount, std::string_view category,
                          const std::function<void()>& onSuccess) {
    balance = Added(balance, -static_cast<std::int64_t>(amount));
    RaiseMoneyChanged();
    if (!item.analyticsExempt) {
        // Without an analytics manager the purchase still goes through, unreported.
        if (Ref<AnalyticsManager> analytics = AnalyticsManager::GetInstance()) {
            analytics->LogSpend(item.AnalyticsName(), std::string(category), std::to_string(amount));
        }
    }
    if (onSuccess) onSuccess();
}

bool InGameWallet::TryBuyWithMoney(const ShopItemAsset& item, int& balance, const std::function<void()>& onSuccess,
                                   const std::function<void()>& onFailure, int priceOverride, std::string_view category,
                                   float factor) const {
    // Zero means no override, so priceOverride cannot make an item free.
    const int cost = priceOverride != 0 ? priceOverride : item.price;
    // The charge is the truncated product, so a balance of exactly the shown price suffices.
    const auto amount = static_cast<std::int64_t>(static_cast<float>(cost) * factor);
    // An int balance that covers the amount already keeps it within INT_MAX; the second test
    // spells out what the narrowing for Charge relies on.
    if (balance >= amount && amount <= INT_MAX) {
        Charge(item, balance, static_cast<int>(amount), category, onSuccess);
        return true;
    }
    // Subscribers get the balance by reference, but the purchase is not tried again if they change
    // it.
    RaiseNotEnoughFunds(balance);
    if (onFailure) onFailure();
    return false;
}

bool InGameWallet::TryBuyWithSecondCurrency(const ShopItemAsset& item, int& balance,
                                            const std::function<void()>& onSuccess,
                                            const std::function<void()>& onFailure, int quantity, int price,
                                            std::string_view category) const {
    // Quantity is widened before the multiplication, so 100000 x 50000 gives 5000000000 instead of
    // overflowing.
    const std::int64_t total = static_cast<std::int64_t>(quantity) * (price != 0 ? price : item.price);
    if (balance < total || total > INT_MAX) {
        RaiseNotEnoughFunds(balance);
        if (onFailure) onFailure();
        return false;
    }
    Charge(item, balance, static_cast<int>(total), category, onSuccess);
    return true;
}

}  // namespace longhaul
