#pragma once
// An optional cache of tag positions per save target, built on request. Every commit of a target
// drops its cache (SaveWriter::Commit), so cached positions never point into an old layout; a
// deletion of the target drops it too (Remove).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "game/save/SaveTypes.h"

namespace longhaul {

// The tag positions of one target.
class SaveFileTags {
public:
    void Set(const std::string& tag, const SaveTagEntry& entry) { entries_[tag] = entry; }
    // A record with notFound set when the tag is absent.
    SaveTagEntry Find(std::string_view tag) const;
    void Remove(std::string_view tag) { entries_.erase(std::string(tag)); }
    void Rename(std::string_view oldTag, std::string_view newTag);
    std::size_t Count() const { return entries_.size(); }
    // The length of the target when the positions were taken (unknown for a cache filled by
    // hand); a reader that finds another length does not trust the positions.
    void SetTargetLength(int64_t length) { targetLength_ = length; }
    bool MayDescribe(int64_t length) const { return targetLength_ < 0 || targetLength_ == length; }

private:
    std::unordered_map<std::string, SaveTagEntry> entries_;
    int64_t targetLength_ = -1;
};

namespace SaveTagIndex {
// A new, empty cache for the path, replacing any it had.
std::shared_ptr<SaveFileTags> Create(const std::string& fullPath);
// The path's cache, or null.
std::shared_ptr<SaveFileTags> Find(const std::string& fullPath);
void Remove(const std::string& fullPath);
// Walks the settings' target and caches every entry's position (a repeated tag keeps its
// last position). Opening the target may fail; then no cache is made.
void Build(const SaveSettings& settings);
}  // namespace SaveTagIndex

}  // namespace longhaul
