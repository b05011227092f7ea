#pragma once
// The static front of the save serializer: each operation makes its settings from an identifier
// (a copy of the given settings with the identifier applied; the caller's object never changes),
// creates its reader or writer, runs one fixed step and disposes it on every path.
//
//   SaveApi::Save(int32_t{5}, "profiles/p1.sav?tag=coins");
//   int32_t coins = SaveApi::Load<int32_t>("profiles/p1.sav?tag=coins");
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/save/SaveCollectionReaders.h"
#include "game/save/SaveReader.h"
#include "game/save/SaveSettings.h"
#include "game/save/SaveValueCache.h"
#include "game/save/SaveWriter.h"
#include "platform/core/Ref.h"

namespace engine {
class AudioClip;
class TextAsset;
class Texture2D;
}  // namespace engine

namespace longhaul {

// Held types whose empty value means "none": Ref<T> and std::shared_ptr<T>.
template <class T>
concept SaveNullable = !std::is_same_v<T, typename SaveDescribed<T>::type>;

class SaveApi {
public:
    // Set once the type table has been filled (SaveTypeRegistry::Init); cleared by the reset.
    static inline bool initialised = false;
    // The file pattern of GetFiles when none is given.
    static constexpr std::string_view kDefaultFilePattern = "*";

    // Creates the set-up object, whose SaveTypeRegistry component fills the type table as it
    // wakes and removes its object when it starts. Runs when the first SaveSettings of a process
    // is made, or the first type lookup happens.
    static void Initialise();

    // The settings of one operation.
    static SaveSettings SettingsFor(std::string_view identifier) { return SaveSettings::FromIdentifier(identifier); }
    static SaveSettings SettingsFor(std::string_view identifier, const SaveSettings& settings) {
        return SaveSettings::CopyWithIdentifier(settings, identifier);
    }

    // --- typed saves: one entry under the settings' tag; the target's other tags are kept -------

    template <class T>
    static void Save(const T& value, std::string_view identifier) { Save(value, identifier, SaveSettings()); }
    template <class T>
    static void Save(const T& value, std::string_view identifier, const SaveSettings& settings) {
        WriteWith(identifier, settings, [&](SaveWriter& w) { w.Write(value, w.settings().tag()); });
    }
    template <class T>
    static void SaveArray(const engine::Array<T>& value, std::string_view identifier,
                          const SaveSettings& settings = SaveSettings()) {
        WriteWith(identifier, settings, [&](SaveWriter& w) { w.Write(value, w.settings().tag()); });
    }
    template <class T>
    static void SaveArray2D(const engine::Array2<T>& value, std::string_view identifier,
                            const SaveSettings& settings = SaveSettings()) {
        WriteWith(identifier, settings, [&](SaveWriter& w) { w.Write(value, w.settings().tag()); });
    }
    template <class T>
    static void SaveArray3D(const engine::Array3<T>& value, std::string_view identifier,
                            const SaveSettings& settings = SaveSettings()) {
        WriteWith(identifier, settings, [&](SaveWriter& w) { w.Write(value, w.settings().tag()); });
    }
    template <class T>
    static void SaveList(const std::vector<T>& value, std::string_view identifier,
                         const SaveSettings& settings = SaveSettings()) {
        WriteWith(identifier, settings, [&](SaveWriter& w) { w.WriteList(value, w.settings().tag()); });
    }
    template <class T>
    static void SaveHashSet(const engine::HashSet<T>& value, std::string_view identifier,
                            const SaveSettings& settings = SaveSettings()) {
        WriteWith(identifier, settings, [&](SaveWriter& w) { w.WriteHashSet(value, w.settings().tag()); });
    }
    template <class T>
    static void SaveQueue(const std::deque<T>& value, std::string_view identifier,
                          const SaveSettings& settings = SaveSettings()) {
        WriteWith(identifier, settings, [&](SaveWriter& w) { w.WriteQueue(value, w.settings().tag()); });
    }
    template <class T>
    static void SaveStack(const engine::Stack<T>& value, std::string_view identifier,
                          const SaveSettings& settings = SaveSettings()) {
        WriteWith(identifier, settings, [&](SaveWriter& w) { w.WriteStack(value, w.settings().tag()); });
    }
    template <class K, class V>
    static void SaveDictionary(const engine::Dictionary<K, V>& value, std::string_view identifier,
                               const SaveSettings& settings = SaveSettings()) {
        WriteWith(identifier, settings, [&](SaveWriter& w) { w.WriteDictionary(value, w.settings().tag()); });
    }

    // --- typed loads of the settings' tag -------------------------------------------------------

    template <class T>
    static T Load(std::string_view identifier, const SaveSettings& settings = SaveSettings()) {
        return ReadWith(identifier, settings, [](SaveReader& r) { return r.Read<T>(r.settings().tag()); });
    }
    template <class T>
    static void LoadInto(std::string_view identifier, T& target, const SaveSettings& settings = SaveSettings()) {
        ReadWith(identifier, settings, [&](SaveReader& r) { r.ReadInto(r.settings().tag(), target); });
    }
    template <class T>
    static engine::Array<T> LoadArray(std::string_view identifier, const SaveSettings& settings = SaveSettings()) {
        return ReadWith(identifier, settings, [](SaveReader& r) { return r.ReadArray<T>(r.settings().tag()); });
    }
    template <class T>
    static void LoadArrayInto(std::string_view identifier, engine::Array<T>& target,
                              const SaveSettings& settings = SaveSettings()) {
        ReadWith(identifier, settings, [&](SaveReader& r) { r.ReadInto(r.settings().tag(), target); });
    }
    template <class T>
    static engine::Array2<T> LoadArray2D(std::string_view identifier, const SaveSettings& settings = SaveSettings()) {
        return ReadWith(identifier, settings, [](SaveReader& r) { return r.ReadArray2D<T>(r.settings().tag()); });
    }
    template <class T>
    static engine::Array3<T> LoadArray3D(std::string_view identifier, const SaveSettings& settings = SaveSettings()) {
        return ReadWith(identifier, settings, [](SaveReader& r) { return r.ReadArray3D<T>(r.settings().tag()); });
    }
    template <class T>
    static std::vector<T> LoadList(std::string_view identifier, const SaveSettings& settings = SaveSettings()) {
        return ReadWith(identifier, settings, [](SaveReader& r) { return r.ReadList<T>(r.settings().tag()); });
    }
    template <class T>
    static void LoadListInto(std::string_view identifier, std::vector<T>& target,
                             const SaveSettings& settings = SaveSettings()) {
        ReadWith(identifier, settings, [&](SaveReader& r) { r.ReadInto(r.settings().tag(), target); });
    }
    template <class T>
    static engine::HashSet<T> LoadHashSet(std::string_view identifier, const SaveSettings& settings = SaveSettings()) {
        return ReadWith(identifier, settings, [](SaveReader& r) { return r.ReadHashSet<T>(r.settings().tag()); });
    }
    template <class T>
    static std::deque<T> LoadQueue(std::string_view identifier, const SaveSettings& settings = SaveSettings()) {
        return ReadWith(identifier, settings, [](SaveReader& r) { return r.ReadQueue<T>(r.settings().tag()); });
    }
    template <class T>
    static engine::Stack<T> LoadStack(std::string_view identifier, const SaveSettings& settings = SaveSettings()) {
        return ReadWith(identifier, settings, [](SaveReader& r) { return r.ReadStack<T>(r.settings().tag()); });
    }
    template <class K, class V>
    static engine::Dictionary<K, V> LoadDictionary(std::string_view identifier,
                                                   const SaveSettings& settings = SaveSettings()) {
        return ReadWith(identifier, settings,
                        [](SaveReader& r) { return r.ReadDictionary<K, V>(r.settings().tag()); });
    }
    // The tag's value read without type arguments; null for an empty target or an absent tag.
    static Value LoadObject(std::string_view identifier, const SaveSettings& settings = SaveSettings());
    // Every entry; an empty cache for an empty target.
    static SaveValueCache LoadAll(std::string_view identifier, const SaveSettings& settings = SaveSettings());

    // --- raw bytes: the whole target becomes the bytes (or gets them appended) -------------------

    static void SaveRaw(std::span<const uint8_t> bytes, std::string_view identifier,
                        const SaveSettings& settings = SaveSettings());
    static void SaveRaw(std::string_view text, std::string_view identifier, const SaveSettings& settings = SaveSettings());
    static void AppendRaw(std::span<const uint8_t> bytes, std::string_view identifier,
                          const SaveSettings& settings = SaveSettings());
    static void AppendRaw(std::string_view text, std::string_view identifier,
                          const SaveSettings& settings = SaveSettings());
    // The bytes of a text asset, as they are (std::invalid_argument for no asset).
    static void SaveRaw(const engine::Ref<engine::TextAsset>& asset, std::string_view identifier,
                        const SaveSettings& settings = SaveSettings());
    static void AppendRaw(const engine::Ref<engine::TextAsset>& asset, std::string_view identifier,
                          const SaveSettings& settings = SaveSettings());
    static std::vector<uint8_t> LoadRaw(std::string_view identifier, const SaveSettings& settings = SaveSettings());
    static void SaveRawBytes(std::span<const uint8_t> bytes, std::string_view identifier,
                             const SaveSettings& settings = SaveSettings()) {
        SaveRaw(bytes, identifier, settings);
    }
    static std::vector<uint8_t> LoadRawBytes(std::string_view identifier, const SaveSettings& settings = SaveSettings()) {
        return LoadRaw(identifier, settings);
    }

    // --- images and sounds -----------------------------------------------------------------------

    static constexpr std::string_view kImageExtension = ".png";
    // Extensions LoadImage accepts without a complaint (only PNG images decode).
    static constexpr std::string_view kLoadableImageExtensions[] = {".png", ".jpg", ".jpeg", ".bytes"};
    static constexpr std::string_view kSoundExtension = ".wav";

    // The texture's PNG encoding as the whole target. Another extension than kImageExtension is
    // logged and the image is saved anyway; no texture throws std::invalid_argument.
    static void SaveImage(const engine::Ref<engine::Texture2D>& texture, std::string_view identifier,
                          const SaveSettings& settings = SaveSettings());
    // A new texture decoded from the target's bytes; bytes that are no PNG image are logged and
    // leave it 1 x 1. An extension not among kLoadableImageExtensions is logged and the load goes on.
    static engine::Ref<engine::Texture2D> LoadImage(std::string_view identifier,
                                                    const SaveSettings& settings = SaveSettings());
    // A new clip decoded from the target's WAV bytes, named after the file. Another extension is
    // logged and the load goes on; bytes that are no readable WAV sound throw SaveFormatException.
    static engine::Ref<engine::AudioClip> LoadAudio(std::string_view identifier,
                                                    const SaveSettings& settings = SaveSettings());

    // --- save files mirrored to the cloud -------------------------------------------------------
    // Defined in game/core/services/CloudFiles.h, which callers include. `name` is the save file's
    // name under the persistent data folder without its extension (CloudFiles::CheckName);
    // `tag` the entry.

    // Saves the entry into the local save file; then, while CloudPrefs::useCloud is on or with
    // `force`, the cloud document of the file becomes a copy of the whole local file.
    template <class T>
    static void SaveToCloudFile(const T& value, std::string_view name, std::string_view tag, bool force = false);
    // While CloudPrefs::useCloud is on or with `force`, the entry from the cloud document when
    // there is one; otherwise from the local save file.
    template <class T>
    static T LoadFromCloudFile(std::string_view name, std::string_view tag, bool force = false);
    // The local save file becomes a copy of its cloud document, and the entry is loaded from it.
    // Null when the cloud holds no such document or it is empty. Waits at most
    // engine::CloudStore::downloadWait() for the document to download, then throws
    // SaveTimeoutException and leaves the local file as it was.
    template <SaveNullable T>
    static T CopyFromCloudFile(std::string_view name, std::string_view tag);

    // --- targets ----------------------------------------------------------------------------------

    // With a tag: whether the target holds it (false, without an error, when the target is
    // missing). Without: whether the file, folder or preference key exists. A web address never
    // exists.
    static bool Exists(std::string_view identifier, const SaveSettings& settings = SaveSettings());
    // With a tag: rewrites the target without it. Without: deletes the file, folder (with its
    // content) or preference key.
    static void Delete(std::string_view identifier, const SaveSettings& settings = SaveSettings());
    // With a tag: changes that entry's tag to the new identifier's (nothing changes when it is
    // absent). Without: moves the file, folder or preference key.
    static void Rename(std::string_view oldIdentifier, std::string_view newIdentifier,
                       const SaveSettings& settings = SaveSettings());
    static void DeleteDefaultFolder();
    static std::vector<std::string> GetFiles(std::string_view identifier, std::string_view pattern = kDefaultFilePattern);
    static std::vector<std::string> GetFolders(std::string_view identifier);
    static std::vector<std::string> GetTags(std::string_view identifier, const SaveSettings& settings = SaveSettings());
    static void BuildTagIndex(std::string_view identifier, const SaveSettings& settings = SaveSettings());
    static bool TagExistsInBytes(std::string_view tag, std::vector<uint8_t> bytes);

private:
    template <class F>
    static void WriteWith(std::string_view identifier, const SaveSettings& settings, F&& write) {
        SaveWriter writer(SettingsFor(identifier, settings));
        write(writer);  // the writer's destructor disposes it on every path
        writer.Save();
    }
    template <class F>
    static auto ReadWith(std::string_view identifier, const SaveSettings& settings, F&& read) {
        SaveReader reader(SettingsFor(identifier, settings));
        return read(reader);
    }
    static void WriteRawBytes(std::span<const uint8_t> bytes, std::string_view identifier, const SaveSettings& settings,
                              bool append);
};

}  // namespace longhaul
