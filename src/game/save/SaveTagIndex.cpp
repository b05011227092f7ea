/*
 * Keeps one tag cache per target path in a file-wide map. Build walks a target with a SaveReader
 * and stores the result; Create stores an empty cache for the caller to fill. Callers share
 * ownership, so Remove takes a cache out of the map without destroying one still held.
 */
#include "game/save/SaveTagIndex.h"

#include "game/Platform.h"
#include "game/save/SaveReader.h"

namespace longhaul {
namespace {

std::unordered_map<std::string, std::shared_ptr<SaveFileTags>> caches;
static engine::ResetHook cachesReset([] { caches.clear(); });

}  // namespace

SaveTagEntry SaveFileTags::Find(std::string_view tag) const {
    const auto it = entries_.find(std::string(tag));
    if (it == entries_.end()) return SaveTagEntry{};
    return it->second;
}

// An absent old tag changes nothing, and an entry already under the new tag is overwritten.
void SaveFileTags::Rename(std::string_view oldTag, std::string_view newTag) {
    const auto it = entries_.find(std::string(oldTag));
    if (it == entries_.end()) return;
    // Copied first because erase invalidates the iterator.
    SaveTagEntry entry = it->second;
    entries_.erase(it);
    entry.tag = std::string(newTag);
    entries_[entry.tag] = entry;
}

std::shared_ptr<SaveFileTags> SaveTagIndex::Create(const std::string& fullPath) {
    auto cache = std::make_shared<SaveFileTags>();
    caches[fullPath] = cache;
    return cache;
}

std::shared_ptr<SaveFileTags> SaveTagIndex::Find(const std::string& fullPath) {
    const auto it = caches.find(fullPath);
    return it == caches.end() ? nullptr : it->second;
}

void SaveTagIndex::Remove(const std::string& fullPath) { caches.erase(fullPath); }

void SaveTagIndex::Build(const SaveSettings& settings) {
    SaveReader reader(settings);
    auto cache = std::make_shared<SaveFileTags>();
    reader.Reset();
    while (reader.NextTag()) cache->Set(reader.currentEntry().tag, reader.currentEntry());
    cache->SetTargetLength(reader.GetLength());
    // Stored last, so a walk that throws leaves the map as it was.
    caches[settings.identifier.fullPath] = std::move(cache);
}

}  // namespace longhaul
