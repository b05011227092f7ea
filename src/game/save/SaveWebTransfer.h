#pragma once
// Moves save data between the device and a web endpoint with HTTP form posts. The identifier's
// path is the endpoint's address (https://...; see WebRequest for the address rules); its
// settings carry the tag and the web texts sent with every form: the remote file name, the user
// name and the password (sent as its MD5 digest unless passwordIsHashed).
//
//   auto transfer = std::make_shared<SaveWebTransfer>("https://saves.example/api?tag=profile");
//   co_yield transfer->Download();
//   if (!transfer->isError) int value = transfer->Load<int32_t>("profile");
//
// Each request is a coroutine for the engine to run; the transfer must outlive it. One transfer
// serves one request: isDone turns true when the first request has been examined and stays so.
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/save/SaveCollectionReaders.h"
#include "game/save/SaveReader.h"
#include "game/save/SaveSettings.h"
#include "game/save/SaveWriter.h"
#include "platform/assets/Texture2D.h"
#include "platform/services/WebRequest.h"

namespace longhaul {

class SaveWebTransfer {
public:
    // Form field names and words the endpoint speaks.
    static constexpr std::string_view kModeField = "mode";
    static constexpr std::string_view kUploadWord = "upload";
    static constexpr std::string_view kDownloadWord = "download";
    static constexpr std::string_view kDeleteWord = "delete";
    static constexpr std::string_view kListWord = "list";
    static constexpr std::string_view kDataField = "data";
    static constexpr std::string_view kUsernameField = "username";
    static constexpr std::string_view kTargetField = "target";
    static constexpr std::string_view kTagWord = SaveSettings::kTagKey;  // also names the tag field
    static constexpr std::string_view kFileWord = "file";
    // The endpoint's error replies: two characters, each with its message.
    struct EndpointError {
        std::string_view code;
        std::string_view message;
    };
    static constexpr EndpointError kEndpointErrors[] = {
        {"NF", "The requested file or tag does not exist on the server"},
        {"AU", "The user name or password was refused"},
        {"FU", "The server has no room for the data"},
        {"BM", "The server did not understand the request"},
        {"SE", "The server failed to handle the request"},
    };
    static constexpr std::string_view kTransportErrorCode = "TR";
    static constexpr std::string_view kTransportErrorPrefix = "The request failed: ";

    explicit SaveWebTransfer(std::string_view identifier);
    SaveWebTransfer(std::string_view identifier, const SaveSettings& settings);

    bool isDone = false;
    bool isError = false;
    std::string errorMessage;
    std::string errorCode;
    bool passwordIsHashed = false;
    SaveSettings settings;
    std::shared_ptr<WebRequest> request;

    // --- requests -------------------------------------------------------------------------------
    IEnumerator UploadBytes(std::vector<uint8_t> bytes);
    IEnumerator UploadText(std::string text);
    IEnumerator UploadImage(const Ref<Texture2D>& texture);
    // Uploads the raw bytes of the local save data named by `localIdentifier`.
    IEnumerator UploadFile(std::string localIdentifier);
    // Uploads a save stream holding one entry: `value` under the settings' tag.
    template <class T>
    IEnumerator Upload(T value);
    IEnumerator Download();
    IEnumerator Delete();
    IEnumerator RequestList();

    // --- results of the last request ------------------------------------------------------------
    std::vector<uint8_t> GetBytes() const;
    // A new texture decoded from the downloaded bytes (null when they are no image).
    Ref<Texture2D> LoadImage() const;
    // Replaces the local save data with the downloaded bytes.
    void SaveToFile(std::string_view localIdentifier) const;
    void SaveToFile(std::string_view localIdentifier, const SaveSettings& localSettings) const;
    void AppendToFile(std::string_view localIdentifier) const;
    void AppendToFile(std::string_view localIdentifier, const SaveSettings& localSettings) const;
    std::vector<std::string> GetListLines() const;
    // Typed reads from the downloaded bytes (both checks first).
    template <class T>
    T Load(std::string_view tag) const {
        return WithReader([&](SaveReader& r) { return r.Read<T>(tag); });
    }
    template <class T>
    engine::Array<T> LoadArray(std::string_view tag) const {
        return WithReader([&](SaveReader& r) { return r.ReadArray<T>(tag); });
    }
    // Fills the first elements of an existing array, which must be long enough.
    template <class T>
    void LoadArrayInto(std::string_view tag, engine::Array<T>& target) const {
        LoadInto(tag, target);
    }
    template <class T>
    engine::Array2<T> LoadArray2D(std::string_view tag) const {
        return WithReader([&](SaveReader& r) { return r.ReadArray2D<T>(tag); });
    }
    template <class T>
    engine::Array3<T> LoadArray3D(std::string_view tag) const {
        return WithReader([&](SaveReader& r) { return r.ReadArray3D<T>(tag); });
    }
    template <class T>
    std::vector<T> LoadList(std::string_view tag) const {
        return WithReader([&](SaveReader& r) { return r.ReadList<T>(tag); });
    }
    template <class T>
    engine::HashSet<T> LoadHashSet(std::string_view tag) const {
        return WithReader([&](SaveReader& r) { return r.ReadHashSet<T>(tag); });
    }
    template <class T>
    std::deque<T> LoadQueue(std::string_view tag) const {
        return WithReader([&](SaveReader& r) { return r.ReadQueue<T>(tag); });
    }
    template <class T>
    engine::Stack<T> LoadStack(std::string_view tag) const {
        return WithReader([&](SaveReader& r) { return r.ReadStack<T>(tag); });
    }
    template <class K, class V>
    engine::Dictionary<K, V> LoadDictionary(std::string_view tag) const {
        return WithReader([&](SaveReader& r) { return r.template ReadDictionary<K, V>(tag); });
    }
    template <class T>
    void LoadInto(std::string_view tag, T& target) const {
        WithReader([&](SaveReader& r) {
            r.ReadInto(tag, target);
            return 0;
        });
    }
    std::string GetText() const;
    std::vector<uint8_t> GetDownloadedBytes() const;
    float GetProgress() const;
    float GetUploadProgress() const;

    // Checks used by the results: they log and never stop the caller.
    void CheckRequestDone() const;
    void CheckHasData() const;
    void CheckDone() const { CheckRequestDone(); }  // second name
    void CheckData() const { CheckHasData(); }      // second name

    // Examines the reply of the finished request; true when it is an error.
    bool ReadReply();

    // The address: the identifier without its parameters.
    std::string address() const;

private:
    template <class F>
    auto WithReader(F&& read) const {
        CheckRequestDone();
        CheckHasData();
        SaveReader reader(GetDownloadedBytes(), settings);
        return read(reader);
    }
    WebForm BaseForm() const;
    void AddTarget(WebForm& form) const;
    IEnumerator Send(WebForm form);
    IEnumerator SendUpload(std::vector<uint8_t> bytes);
};

using SaveWebRequest = SaveWebTransfer;  // second name of the same class

template <class T>
IEnumerator SaveWebTransfer::Upload(T value) {
    CheckRequestDone();
    std::vector<uint8_t> bytes;
    {
        SaveSettings memory = settings;
        memory.location = SaveLocation::Memory;
        SaveWriter writer(memory);
        writer.Write<T>(value, settings.tag());
        writer.Commit(false);  // exactly this one entry
        bytes = writer.storage().ReadAllBytes();
    }
    co_yield SendUpload(std::move(bytes));
}


}  // namespace longhaul
