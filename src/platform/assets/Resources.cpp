/*
 * Turns names inside the content pack into shared, cached assets. A request is checked, resolved
 * under the pack's root and matched against the files of a folder; a file's ending then picks its
 * loader from a table. LoadFile runs that loader and owns the bookkeeping: finished assets go into
 * a cache, loads under way sit on a chain. Prefabs and data assets can request other assets while
 * they load, so the chain is what ends a reference cycle and limits depth. Failures are logged and
 * give null or a shorter list.
 */
#include "platform/assets/Resources.h"

#include <algorithm>
#include <map>

#include "platform/assets/AudioClip.h"
#include "platform/assets/HeightGridCodec.h"
#include "platform/assets/Mesh.h"
#include "platform/assets/MeshCodec.h"
#include "platform/assets/TextAsset.h"
#include "platform/assets/Texture2D.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reset.h"
#include "platform/io/Application.h"
#include "platform/io/Debug.h"
#include "platform/io/FileUtil.h"
#include "platform/scene/SceneFile.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// 256 << 20 is 268,435,456 bytes (256 MiB). It is passed with each direct file read below; prefabs
// and data assets are read through SceneFile instead.
constexpr std::size_t kMaxAssetBytes = 256u << 20;

// A loader reports failure by returning null with `error` set, or by throwing a std::exception;
// LoadFile handles both.
struct Kind {
    std::string_view ending;
    Ref<Object> (*load)(const fs::path& file, const std::string& name, std::string& error);
};

Ref<Object> LoadTexture(const fs::path& file, const std::string& name, std::string& error) {
    auto bytes = FileUtil::ReadAllBytes(file, kMaxAssetBytes);
    // The comma expression sets `error` first and then yields the null reference that is returned.
    if (!bytes) return error = bytes.error(), Ref<Object>();
    auto texture = Object::Create<Texture2D>(2, 2);
    if (std::string why; !texture->TryLoadImage(*bytes, why)) {
        // The texture was created before decoding, so a failed decode has to destroy it here; the
        // caller gets only the null and the reason.
        Object::DestroyImmediate(texture);
        error = "not a readable image: " + why;
        return {};
    }
    texture->SetName(name);
    return texture;
}

Ref<Object> LoadAudio(const fs::path& file, const std::string& name, std::string& error) {
    auto bytes = FileUtil::ReadAllBytes(file, kMaxAssetBytes);
    if (!bytes) return error = bytes.error(), Ref<Object>();
    try {
        return AudioClip::FromWav(*bytes, name);
    } catch (const std::exception& e) {
        error = e.what();
        return {};
    }
}

Ref<Object> LoadMesh(const fs::path& file, const std::string& name, std::string& error) {
    auto bytes = FileUtil::ReadAllBytes(file, kMaxAssetBytes);
    if (!bytes) return error = bytes.error(), Ref<Object>();
    MeshCodec::Data data;
    // Decoding comes before the Mesh is created, so a malformed file leaves no object to destroy.
    // Other exception types travel on to the catch in LoadFile.
    try {
        data = MeshCodec::Decode(*bytes);
    } catch (const MeshFormatError& e) {
        error = std::string("not a readable mesh: ") + e.what();
        return {};
    }
    Ref<Mesh> mesh = Object::Create<Mesh>();
    mesh->SetName(name);
    mesh->SetVertices(std::move(data.vertices));
    // The count is set before the loop because each SetTriangles call addresses a submesh by its
    // index.
    mesh->SetSubMeshCount(int(data.submeshes.size()));
    for (size_t s = 0; s < data.submeshes.size(); ++s) mesh->SetTriangles(std::move(data.submeshes[s]), int(s), false);
    if (!data.uv.empty()) mesh->SetUV(std::move(data.uv));
    // Computed normals depend on the vertices and triangles, so this must stay after both are set.
    if (data.normals.empty()) mesh->RecalculateNormals();
    else mesh->SetNormals(std::move(data.normals));
    mesh->RecalculateBounds();
    return mesh;
}

// The bytes are handed over unparsed, so a .json or .xml file with broken syntax is not rejected
// here.
Ref<Object> LoadText(const fs::path& file, const std::string& name, std::string& error) {
    auto bytes = FileUtil::ReadAllBytes(file, kMaxAssetBytes);
    if (!bytes) return error = bytes.error(), Ref<Object>();
    auto text = Object::Create<TextAsset>(std::span<const uint8_t>(*bytes));
    text->SetName(name);
    return text;
}

Ref<Object> LoadHeightGrid(const fs::path& file, const std::string& name, std::string& error) {
    auto bytes = FileUtil::ReadAllBytes(file, kMaxAssetBytes);
    if (!bytes) return error = bytes.error(), Ref<Object>();
    HeightGrid grid;
    if (!HeightGridCodec::Decode(*bytes, grid, error)) return {};
    return HeightGridCodec::BuildMesh(grid, name);
}

Ref<Object> LoadPrefab(const fs::path& file, const std::string& name, std::string& error) {
    Ref<GameObject> prefab = SceneFile::LoadPrefab(file, error);
    // The name is applied after the whole load, so a reference back to this prefab from inside it
    // receives the object before this call.
    if (prefab) prefab->SetName(name);
    return prefab;
}

Ref<Object> LoadDataAsset(const fs::path& file, const std::string& name, std::string& error) {
    Ref<Object> asset = SceneFile::LoadDataAsset(file, error);
    if (asset) asset->SetName(name);
    return asset;
}

// Longest endings first, so "x.prefab.json" is a prefab and not a text.
constexpr Kind kKinds[] = {
    {".prefab.json", LoadPrefab}, {".asset.json", LoadDataAsset}, {".png", LoadTexture},
    {".wav", LoadAudio},          {".mesh", LoadMesh},          {".txt", LoadText},             {".json", LoadText},
    {".bytes", LoadText},         {".csv", LoadText},             {".xml", LoadText},
    {".preset", LoadText},        {".heights", LoadHeightGrid},
};

// The first matching row wins: "door.prefab.json" gives the stem "door" and never reaches the
// ".json" row. The strict size test leaves a file called just ".png" without a kind, and matching
// is case-sensitive. `stem` is written only on a match.
const Kind* KindOf(const std::string& fileName, std::string& stem) {
    for (const Kind& k : kKinds) {
        if (fileName.size() > k.ending.size() && fileName.ends_with(k.ending)) {
            stem = fileName.substr(0, fileName.size() - k.ending.size());
            return &k;
        }
    }
    return nullptr;
}

// References between assets may lead this many files deep before the load gives up.
constexpr std::size_t kMaxLoadChain = 32;

// A file whose load has begun and not ended, with the object it builds once that exists.
struct Loading {
    std::string key;
    fs::path file;
    Ref<Object> object;
};

struct Cache {
    std::map<std::string, Ref<Object>> byFile;  // relative file path -> asset
    std::vector<Loading> chain;                 // the loads under way, outermost first
    int unloadCalls = 0;
};

// A function-local static is built on first use, so other static objects can call this whatever
// their initialisation order.
Cache& C() {
    static Cache cache;
    return cache;
}

// Drops the assets, the chain and the call count together; files requested afterwards are loaded
// again.
ResetHook cacheReset([] { C() = Cache{}; });

fs::path Root() { return fs::path(Application::streamingAssetsPath()); }

// A resource name must be a plain relative path inside the pack.
bool CheckName(std::string_view path, std::string& error) {
    // A backslash separates folders on some platforms and is an ordinary character on others, and
    // a NUL cuts a C string short. Paths that leave the pack are left to ResolveInside.
    if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) {
        error = "a resource name may not hold a backslash or a NUL";
        return false;
    }
    return true;
}

// "a -> b -> c", ending with `next`.
std::string ChainText(const std::vector<Loading>& chain, const std::string& next) {
    std::string text;
    for (const Loading& loading : chain) text += loading.key + " -> ";
    return text + next;
}

// Files found by walking a folder; a folder that cannot be read (or read to its end) gives what
// was found, and walking never throws.
template <class Iterator>
std::vector<fs::path> RegularFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return files;
    Iterator it(folder, ec);
    for (; !ec && it != Iterator(); it.increment(ec)) {
        // A separate error code lets one unreadable entry be skipped without ending the walk,
        // which stops as soon as `ec` is set.
        std::error_code typeError;
        if (it->is_regular_file(typeError)) files.push_back(it->path());
    }
    // Directory iterators give no fixed order. Sorting makes the load order, and the pick among
    // files sharing a stem, repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

// Looks in the cache, then in the chain, and only then runs the loader. The chain is searched
// before the depth check, so a reference back to a file under way resolves even when the chain is
// full.
Ref<Object> LoadFile(const fs::path& file, const Kind& kind, const std::string& name) {
    auto& cache = C();
    std::error_code ec;
    fs::path relative = fs::relative(file, Root(), ec);
    // The key uses forward slashes and is relative to the root, so single and folder loads share
    // one entry per file. The full path stands in when no relative one can be formed.
    const std::string key = ec || relative.empty() ? file.generic_string() : relative.generic_string();
    // An entry whose reference no longer tests true counts as missing; the file is loaded again
    // and the entry replaced.
    if (auto it = cache.byFile.find(key); it != cache.byFile.end() && it->second) return it->second;
    // A file already being loaded (a cycle of references) gives the object it is building.
    for (const Loading& loading : cache.chain) {
        if (loading.key != key) continue;
        // Not built yet (a prefab whose root is a copy of itself): the file that asked reports it.
        return loading.object;
    }
    // With 32 loads under way, a 33rd nested one is refused.
    if (cache.chain.size() >= kMaxLoadChain) {
        Debug::LogError("The asset " + key + " could not be loaded: its references lead more than " +
                        std::to_string(kMaxLoadChain) + " files deep (" + ChainText(cache.chain, key) + ")");
        return {};
    }
    cache.chain.push_back({key, file, {}});
    struct Pop {
        ~Pop() {
            // Runs on every way out of the load. A reset during the load may already have emptied
            // the chain, and pop_back on an empty vector is undefined.
            if (!C().chain.empty()) C().chain.pop_back();
        }
    } pop;
    std::string error;
    Ref<Object> asset;
    try {
        asset = kind.load(file, name, error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    // Failures are not cached, so the next request tries the file again and logs again.
    if (!asset) {
        Debug::LogError("The asset " + key + " could not be loaded: " + error);
        return {};
    }
    cache.byFile[key] = asset;
    return asset;
}

}  // namespace

fs::path Resources::ResolveFile(std::string_view path, std::string_view ending, std::string& error) {
    if (!CheckName(path, error)) return {};
    // The ending is added before resolving, so the path that gets checked is the complete one.
    auto resolved = FileUtil::ResolveInside(Root(), std::string(path) + std::string(ending));
    if (!resolved) {
        error = resolved.error();
        return {};
    }
    return *resolved;
}

// Returns the assets of all kinds sharing the name: with logo.png and logo.txt present, "ui/logo"
// loads both, the .png first, and Load<T> takes the first that casts to T.
std::vector<Ref<Object>> Resources::LoadCandidates(std::string_view path) {
    std::vector<Ref<Object>> out;
    std::string error;
    if (path.empty() || !CheckName(path, error)) {
        Debug::LogError("Resources.Load: refused the name '" + std::string(path) + "': " +
                        (error.empty() ? std::string("empty name") : error));
        return out;
    }
    auto resolved = FileUtil::ResolveInside(Root(), path);
    if (!resolved) {
        Debug::LogError("Resources.Load: refused the name '" + std::string(path) + "': " + resolved.error());
        return out;
    }
    const fs::path folder = resolved->parent_path();
    const std::string wanted = resolved->filename().string();
    for (const fs::path& file : RegularFiles<fs::directory_iterator>(folder)) {
        std::string stem;
        const Kind* kind = KindOf(file.filename().string(), stem);
        // Stems must match exactly. For x.prefab.json the name "x" matches, while "x.prefab" does
        // not.
        if (kind && stem == wanted) {
            if (auto asset = LoadFile(file, *kind, stem)) out.push_back(asset);
        }
    }
    return out;
}

std::vector<Ref<Object>> Resources::LoadFolder(std::string_view folderName) {
    std::vector<Ref<Object>> out;
    std::string error;
    if (!CheckName(folderName, error)) {
        Debug::LogError("Resources.LoadAll: refused the folder '" + std::string(folderName) + "': " + error);
        return out;
    }
    // An empty folder name means the whole pack.
    fs::path folder = Root();
    if (!folderName.empty()) {
        auto resolved = FileUtil::ResolveInside(Root(), folderName);
        if (!resolved) {
            Debug::LogError("Resources.LoadAll: refused the folder '" + std::string(folderName) + "': " +
                            resolved.error());
            return out;
        }
        folder = *resolved;
    }
    for (const fs::path& file : RegularFiles<fs::recursive_directory_iterator>(folder)) {
        std::string stem;
        if (const Kind* kind = KindOf(file.filename().string(), stem)) {
            // Scene files would otherwise match the ".json" row and load as text. Only folder
            // loads skip them; the single name "x.scene" still gives a TextAsset.
            if (file.filename().string().ends_with(".scene.json")) continue;
            if (auto asset = LoadFile(file, *kind, stem)) out.push_back(asset);
        }
    }
    return out;
}

void Resources::NoteObjectBeingLoaded(const fs::path& file, const Ref<Object>& object) {
    auto& chain = C().chain;
    // Only the innermost load can be noted, only under the same path LoadFile passed to the
    // loader, and the first object noted stays. Outside a load the call does nothing.
    if (!chain.empty() && chain.back().file == file && !chain.back().object) chain.back().object = object;
}

void Resources::UnloadUnusedAssets() { ++C().unloadCalls; }
int Resources::unloadUnusedAssetsCount() { return C().unloadCalls; }

}  // namespace engine
