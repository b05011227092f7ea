/*
 * Decides whether a tutorial page may appear, shows it through TutorialPageView and remembers it
 * in two places, CloudPrefs and the current profile's ShownHintsRecord. Awake keeps the first
 * manager across scenes and gives TutorialProgress the static functions it can call. A job change
 * leads through StartFirstTutorial and WaitForFirstPage to ShowTutorial, which makes the final
 * checks. The manager also supplies the cached screen size and the safe area that page positions
 * are computed from.
 */
#include "game/ui/TutorialManager.h"

#include <algorithm>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/PlayerProfile.h"
#include "game/career/ShownHintsRecord.h"
#include "game/career/TutorialProgress.h"
#include "game/core/SceneSingleton.h"
#include "game/events/GameEvents.h"
#include "game/save/CloudPrefs.h"
#include "game/ui/TutorialPageView.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/SafeAreaQuery.h"
#include "platform/io/Screen.h"

namespace longhaul {

namespace {

// The default size serves until RefreshScreenSize has read a real one; known tells the two cases
// apart.
struct ScreenCache {
    float width = 1366;
    float height = 768;
    bool known = false;
};

ScreenCache& Cache() {
    static ScreenCache cache;
    // Static like the cache, so the reset is registered once, on first use, and puts the defaults
    // back when it runs.
    static ResetHook hook([] { cache = ScreenCache{}; });
    return cache;
}

bool Enabled(const Ref<TutorialManager>& manager) { return manager && manager->tutorialsEnabled; }

}  // namespace

Ref<TutorialManager> TutorialManager::GetInstance() { return FindCachedByType(StaticInstanceSlot<TutorialManager>()); }

ShownHintsRecord* TutorialManager::CurrentRecord() { return ShownHintsRecord::GetForCurrentProfile(); }

void TutorialManager::Awake() {
    // Comes before the duplicate test, so even a manager about to be destroyed updates the cached
    // size.
    RefreshScreenSize();
    Ref<TutorialManager>& slot = StaticInstanceSlot<TutorialManager>();
    // The first manager keeps the slot. A later one destroys its object and returns before it
    // registers anything.
    if (slot && slot.get() != this) {
        Object::Destroy(gameObject());
        return;
    }
    slot = MakeRef(this);
    Object::DontDestroyOnLoad(gameObject());
    // These are static functions that look the manager up at each call, so TutorialProgress holds
    // no pointer to this object.
    TutorialProgress::SetRoutesUnlockedQuery(&TutorialManager::AreRoutesUnlocked);
    TutorialProgress::SetPageRequest(&TutorialManager::ShowTutorial);
    TutorialProgress::SetPageIdsQuery(&TutorialManager::PageIds);
    // ResetAll reaches the page list through GetInstance, so the slot is filled first.
    if (resetOnStart) ResetAll();
}

void TutorialManager::OnEnable() { GameEvents::AddOnCurrentJobChanged(this, &TutorialManager::OnCurrentJobChanged); }

void TutorialManager::OnDisable() { GameEvents::RemoveOnCurrentJobChanged(this, &TutorialManager::OnCurrentJobChanged); }

// The job is not examined; each change asks for the first page, and ShouldShow filters out the
// repeats.
void TutorialManager::OnCurrentJobChanged(std::shared_ptr<DeliveryJob>) { StartFirstTutorial(); }

// A mark in either store is enough to count as seen, and then only the manager's showAgain lets
// the page through. Here the mere presence of the key counts, whatever its value.
bool TutorialManager::ShouldShow(std::string_view pageId) {
    if (CloudPrefs::HasKey(pageId, true)) return GetInstance() ? GetInstance()->showAgain : false;
    const ShownHintsRecord* record = CurrentRecord();
    if (record && record->Contains(pageId)) return GetInstance() ? GetInstance()->showAgain : false;
    return true;
}

// Writes without looking at tutorialsEnabled, and needs no manager. With no record for a current
// profile, only CloudPrefs keeps the mark.
void TutorialManager::WriteShown(std::string_view pageId) {
    CloudScope cloud;
    CloudPrefs::SetInt(pageId, 1);
    if (ShownHintsRecord* record = CurrentRecord()) record->Add(pageId);
}

// Returns true only if this very call handed the page to the window; a retry that succeeds later
// is not reported to the caller.
bool TutorialManager::ShowTutorial(std::string_view pageId) {
    Ref<TutorialManager> manager = GetInstance();
    if (!Enabled(manager)) return false;
    if (!ShouldShow(pageId)) return false;
    Ref<TutorialPageView> window = TutorialPageView::GetInstance();
    if (!window) {
        // The retry runs the whole method again, so it repeats until the window exists and is
        // dropped if the page has been marked as shown or tutorials were switched off in the
        // meantime.
        manager->ShowTutorialAfter(pageId, kRetryDelay);
        Debug::LogWarning("Tutorial window not loaded yet; retrying page " + std::string(pageId), manager.get());
        return false;
    }
    Ref<TutorialData> page;
    for (const Ref<TutorialData>& entry : manager->pages) {
        if (!entry) break;  // a missing entry ends the search
        if (entry->id == pageId) {
            page = entry;
            break;
        }
    }
    // The second test refuses a page matched by an empty id.
    if (!page || page->id.empty()) {
        Debug::LogWarning("Unknown tutorial page: " + std::string(pageId), manager.get());
        return false;
    }
    // Has to be asked before WriteShown below; afterwards the page counts as seen and the start
    // event would not be sent.
    if (IsUnseenStartPage(page)) {
        if (Ref<AnalyticsManager> analytics = AnalyticsManager::GetInstance())
            analytics->LogEvent(std::string(kStartEventName), std::string(kStartEventParameter), page->id, 1);
    }
    window->Show(page);
    WriteShown(pageId);
    Debug::Log("Tutorial page shown: " + std::string(pageId), manager.get());
    return true;
}

// Does nothing while tutorials are off or there is no manager, whereas SetShownFlag writes in
// either case.
void TutorialManager::MarkShown(std::string_view pageId) {
    if (Enabled(GetInstance())) WriteShown(pageId);
}

void TutorialManager::SetShownFlag(std::string_view pageId) { WriteShown(pageId); }

// With tutorials off or no manager, each page counts as shown. Unlike ShouldShow, this reads the
// stored number, so a key holding 0 does not count.
bool TutorialManager::IsEntryShown(const Ref<TutorialData>& page) {
    if (!Enabled(GetInstance())) return true;
    if (!page) return false;
    const ShownHintsRecord* record = CurrentRecord();
    if (record && record->Contains(page->id)) return true;
    if (!CloudPrefs::HasKey(page->id, true)) return false;
    return CloudPrefs::GetInt(page->id, true) > 0;
}

bool TutorialManager::IsUnseenStartPage(const Ref<TutorialData>& page) {
    if (IsEntryShown(page)) return false;
    Ref<TutorialManager> manager = GetInstance();
    // Compares object identity, so startPage must refer to the same page object as the list, not
    // to another with an equal id.
    return manager && page && page == manager->startPage;
}

// Returns true when the tutorial cannot run or there is no career, so that a missing tutorial does
// not hold the routes back. Otherwise one seen page from the configured list is enough; a list
// with no usable id gives false.
bool TutorialManager::AreRoutesUnlocked() {
    Ref<TutorialManager> manager = GetInstance();
    if (!Enabled(manager) || !manager->isActiveAndEnabled()) return true;
    CareerState* game = CareerContext::Get();
    if (!game) return true;
    const ShownHintsRecord* record = CurrentRecord();
    for (const std::string& id : game->config.tutorialPages) {
        if (id.empty()) continue;
        if (record && record->Contains(id)) return true;
        if (CloudPrefs::HasKey(id, true) && CloudPrefs::GetInt(id, true) > 0) return true;
    }
    return false;
}

std::vector<std::string> TutorialManager::PageIds() {
    std::vector<std::string> ids;
    Ref<TutorialManager> manager = GetInstance();
    if (!manager) return ids;
    for (const Ref<TutorialData>& page : manager->pages)
        if (page && !page->id.empty()) ids.push_back(page->id);
    return ids;
}

// Clears both stores, because a mark left in either would still count. Keys are deleted only for
// pages in the list, while the current profile's record is emptied whole.
void TutorialManager::ResetAll() {
    Ref<TutorialManager> manager = GetInstance();
    if (!manager) return;
    for (const Ref<TutorialData>& page : manager->pages)
        if (page) CloudPrefs::DeleteKey(page->id);
    if (ShownHintsRecord* record = CurrentRecord()) record->Clear();
}

// The id is taken by value because the coroutine outlives the call that started it; a string_view
// could dangle after the wait.
IEnumerator TutorialManager::ShowTutorialDelayed(std::string pageId, float delay) {
    co_yield WaitForSeconds(delay);
    ShowTutorial(pageId);
}

void TutorialManager::ShowTutorialAfter(std::string_view pageId, float delay) {
    StartCoroutine(ShowTutorialDelayed(std::string(pageId), delay));
}

void TutorialManager::StartFirstTutorial() {
    // Counts each request, including those the next line turns down.
    ++firstTutorialRequests;
    if (ShouldShow(firstPageId) && isActiveAndEnabled()) StartCoroutine(WaitForFirstPage());
}

IEnumerator TutorialManager::WaitForFirstPage() {
    // Gives up one frame first, so other code reacting to the job change can still set the time
    // scale before it is tested.
    co_yield nullptr;
    while (Time::timeScale() == 0.0f) co_yield WaitForSeconds(kFirstPagePoll);
    // Tests ShouldShow again, so two waits started by two quick job changes show the page once,
    // unless showAgain is on.
    ShowTutorial(firstPageId);
}

Rect TutorialManager::GetSafeAreaRect() { return SafeAreaQuery::GetSafeAreaRect(); }

void TutorialManager::RefreshScreenSize() {
    const int width = Screen::width();
    const int height = Screen::height();
    // An unusable size is ignored, and the cache keeps its previous values.
    if (width <= 0 || height <= 0) return;
    ScreenCache& cache = Cache();
    cache.width = static_cast<float>(width);
    cache.height = static_cast<float>(height);
    cache.known = true;
}

Vector2 TutorialManager::GetUsableScreenSize() {
    Ref<TutorialManager> manager = GetInstance();
    // With alwaysRefreshScreenSize the screen is read at each call, otherwise only until a real
    // size is known. Without a manager the cache is returned as it stands, which may be the
    // default size.
    if (manager && (manager->alwaysRefreshScreenSize || !Cache().known)) RefreshScreenSize();
    return {Cache().width, Cache().height};
}

ENGINE_REFLECT_DEFINE(TutorialManager, "TutorialManager", Base<MonoBehaviour>(), Field("pages", &TutorialManager::pages),
                      Field("showAgain", &TutorialManager::showAgain),
                      Field("tutorialsEnabled", &TutorialManager::tutorialsEnabled),
                      Field("alwaysRefreshScreenSize", &TutorialManager::alwaysRefreshScreenSize),
                      Field("resetOnStart", &TutorialManager::resetOnStart), Field("startPage", &TutorialManager::startPage),
                      Field("firstPageId", &TutorialManager::firstPageId));

}  // namespace longhaul
