#pragma once
// Every change of the player's money or second currency that should show on screen: it changes a
// balance the caller names by reference (PlayerStats::money or ::secondCurrency) and then raises
// OnMoneyChanged, whose subscribers read the balances themselves. Every operation raises it, also
// for an amount of 0. The wallet does not save; the caller saves the profile afterwards.
#include <functional>
#include <string>
#include <string_view>

#include "game/Platform.h"
#include "game/career/ShopItemAsset.h"
#include "game/core/HubEvent.h"

namespace longhaul {

class InGameWallet {
public:
    // The wallet of the purchases, created on first use.
    static InGameWallet& GetInstance();

    // balance += amount (payments pass negative amounts); then OnMoneyChanged.
    static void AddMoney(int amount, int& balance);
    // balance -= int(float(price) x factor), truncated; then OnMoneyChanged. A missing item
    // changes nothing and is logged.
    static void SpendForItem(const ShopItemAsset* item, int& balance, float factor);
    static void SpendForItem(const Ref<ShopItemAsset>& item, int& balance, float factor) {
        SpendForItem(item.get(), balance, factor);
    }

    // Buys with money: the cost is priceOverride when not 0, else the item's price, times factor
    // and truncated. When the balance covers it the balance is charged, OnMoneyChanged raised,
    // the spend reported to the analytics (unless the item is exempt) and onSuccess called;
    // otherwise OnNotEnoughFunds is raised, onFailure called and the balance left as it was.
    bool TryBuyWithMoney(const ShopItemAsset& item, int& balance, const std::function<void()>& onSuccess,
                         const std::function<void()>& onFailure, int priceOverride, std::string_view category,
                         float factor) const;
    // Buys with the second currency: quantity x (price when not 0, else the item's money
    // price); otherwise as TryBuyWithMoney.
    bool TryBuyWithSecondCurrency(const ShopItemAsset& item, int& balance, const std::function<void()>& onSuccess,
                                  const std::function<void()>& onFailure, int quantity, int price,
                                  std::string_view category) const;

    static void RaiseMoneyChanged() { OnMoneyChanged.Raise(); }
    static void RaiseNotEnoughFunds(int& balance) { OnNotEnoughFunds.Raise(balance); }

    LONGHAUL_HUB_EVENT_WITHOUT_RAISE(OnMoneyChanged, Action<>)
    LONGHAUL_HUB_EVENT_WITHOUT_RAISE(OnNotEnoughFunds, std::function<void(int& balance)>)

private:
    // Charges `amount`, announces the change, reports the spend and calls onSuccess.
    static void Charge(const ShopItemAsset& item, int& balance, int amount, std::string_view category,
                       const std::function<void()>& onSuccess);
};

}  // namespace longhaul
