/*
 * Runs each HTTP request on its own thread with libcurl, while the owner polls a WebRequest
 * handle. Start copies the HTTP settings, checks the address and hands a shared Transfer to a
 * worker, which runs Perform and ends with Finish. The atomic done flag is the handover point:
 * until it is set, the accessors return empty results and only the progress values move.
 * Cancelling just sets a flag that the worker notices in its progress callback. The Workers list
 * keeps the threads so that they can be joined, by Reap once finished or by StopAll.
 */
#include "platform/services/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/core/Reset.h"
#include "platform/services/ServiceConfig.h"

namespace engine {

// Shared by the handle and the worker through a shared_ptr, so it outlives whichever of them goes
// first.
struct WebRequest::Transfer {
    // Set before the worker starts; read-only afterwards.
    std::string url;
    bool isPost = false;
    WebForm form;
    ServiceConfig::Http http;

    std::atomic<bool> cancel = false;
    std::atomic<bool> done = false;
    std::atomic<float> downloadProgress = 0.0f;
    std::atomic<float> uploadProgress = 0.0f;

    // Written by the worker before `done`; read by the main thread after it.
    std::string error;
    long responseCode = 0;
    std::vector<std::uint8_t> bytes;
    bool tooLarge = false;

    // The done flag must be stored last: its release store pairs with the acquire load in
    // isDone(), which makes the error, code and bytes visible to the reader. Progress goes to 1 on
    // failure too, so it says nothing about success.
    void Finish(std::string errorText) {
        error = std::move(errorText);
        downloadProgress = 1.0f;
        uploadProgress = 1.0f;
        done.store(true, std::memory_order_release);
    }
};

namespace {

using Transfer = WebRequest::Transfer;

// Accessors that return references need an object to refer to while the transfer is still running.
const std::string kEmptyText;
const std::vector<std::uint8_t> kNoBytes;

struct Worker {
    std::thread thread;
    std::shared_ptr<Transfer> transfer;
};

struct Workers {
    std::mutex mutex;
    std::vector<Worker> running;

    // Stops and waits for every worker.
    void StopAll() {
        std::vector<Worker> all;
        {
            // The list is emptied under the lock but joined outside it, so the mutex is not held
            // during a long wait.
            std::lock_guard lock(mutex);
            all.swap(running);
        }
        // All are flagged before the first join, so the workers wind down together instead of one
        // after another.
        for (auto& w : all) w.transfer->cancel = true;
        for (auto& w : all) w.thread.join();
    }
    // Joins the workers that have finished.
    void Reap() {
        std::vector<Worker> finished;
        {
            std::lock_guard lock(mutex);
            // Puts unfinished workers first; the rest are moved out and joined. Joining them is
            // brief, since setting done is close to the last thing a worker does.
            auto split = std::partition(running.begin(), running.end(),
                                        [](const Worker& w) { return !w.transfer->done.load(); });
            std::move(split, running.end(), std::back_inserter(finished));
            running.erase(split, running.end());
        }
        for (auto& w : finished) w.thread.join();
    }
    // Destroying a std::thread that is still joinable ends the program, so the list has to be
    // joined before it goes.
    ~Workers() { StopAll(); }
};

Workers& W() {
    static Workers workers;
    return workers;
}

ResetHook resetHook([] { WebRequest::AbortAll(); });

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // tolower is undefined for negative values other than EOF, so a plain char must be
               // cast first.
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // With a limit of 100 and 90 bytes stored, a chunk of 16 would make 106, so nothing of it is
    // kept and the transfer ends. Reaching exactly 100 is allowed.
    if (transfer->bytes.size() + n > transfer->http.maxResponseBytes) {
        transfer->tooLarge = true;
        return 0;  // ends the transfer
    }
    transfer->bytes.insert(transfer->bytes.end(), data, data + n);
    return n;
}

int OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
    auto* transfer = static_cast<Transfer*>(user);
    // libcurl gives a total of 0 while the size is unknown; the test avoids dividing by it and
    // leaves the old value. 256 of 1024 bytes gives 0.25.
    if (dlTotal > 0) transfer->downloadProgress = static_cast<float>(dlNow) / static_cast<float>(dlTotal);
    if (ulTotal > 0) transfer->uploadProgress = static_cast<float>(ulNow) / static_cast<float>(ulTotal);
    // A non-zero return makes libcurl stop the transfer, which is how a cancel takes effect.
    return transfer->cancel ? 1 : 0;
}

// Runs the whole transfer on the worker thread.
void Perform(Transfer& t) {
    CURL* curl = curl_easy_init();
    if (!curl) return t.Finish("the HTTP client could not be started");
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const char* protocols = t.http.allowPlainHttp ? "http,https" : "https";
    curl_easy_setopt(curl, CURLOPT_URL, t.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    // A redirect is handed back as the reply. Its code, such as 302, is below 400, so it is not
    // reported as an error and the caller has to look at responseCode().
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for timeouts, which must not happen in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Loopback addresses bypass a proxy set in the environment.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    // Connecting gets at most 15 seconds: a timeout of 30 gives 15 here, one of 5 gives 5. The
    // next option limits the whole transfer, connecting included.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(std::min(t.http.timeoutSeconds, 15)));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(t.http.timeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    // No "Expect: 100-continue" round trip before large bodies.
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    // libcurl does not copy this list, so it must live until the transfer has ended.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    curl_mime* mime = nullptr;
    if (t.isPost) {
        mime = curl_mime_init(curl);
        for (const auto& field : t.form.fields()) {
            curl_mimepart* part = curl_mime_addpart(mime);
            curl_mime_name(part, field.name.c_str());
            // Passing the size lets the data contain zero bytes; libcurl makes its own copy.
            curl_mime_data(part, reinterpret_cast<const char*>(field.data.data()), field.data.size());
            if (field.isFile) {
                curl_mime_filename(part, field.fileName.c_str());
                curl_mime_type(part, field.mimeType.c_str());
            }
        }
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode code = curl_easy_perform(curl);
    std::string error;
    if (code == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &t.responseCode);
        // The body of an error reply stays in bytes, so a 404 gives "HTTP error 404" and the
        // server's text can still be read.
        if (t.responseCode >= 400) error = "HTTP error " + std::to_string(t.responseCode);
    } else if (t.tooLarge) {
        error = "the reply is larger than " + std::to_string(t.http.maxResponseBytes) + " bytes";
    } else if (t.cancel) {
        error = "the request was aborted";
    } else {
        error = errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(code));
    }
    // Accepts null, so a GET needs no separate path.
    curl_mime_free(mime);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // Must stay the last step, because the main thread may read the results as soon as done is
    // set.
    t.Finish(std::move(error));
}

}  // namespace

void WebForm::AddField(std::string name, std::string_view value) {
    fields_.push_back(Field{std::move(name), std::vector<std::uint8_t>(value.begin(), value.end()), {}, {}, false});
}

void WebForm::AddBinaryData(std::string fieldName, std::vector<std::uint8_t> data, std::string fileName,
                            std::string mimeType) {
    fields_.push_back(Field{std::move(fieldName), std::move(data), std::move(fileName), std::move(mimeType), true});
}

std::string WebRequest::EscapeQueryComponent(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char ch : text) {
        // Unsigned, so that the shift below gives an index from 0 to 15 for bytes above 0x7F. A
        // space (0x20) becomes "%20", and the UTF-8 bytes C3 A9 become "%C3%A9".
        const auto byte = static_cast<unsigned char>(ch);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                                byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (unreserved) {
            escaped.push_back(ch);
        } else {
            escaped.push_back('%');
            escaped.push_back(kHex[byte >> 4]);
            escaped.push_back(kHex[byte & 0x0F]);
        }
    }
    return escaped;
}

std::string WebRequest::CheckAddress(std::string_view url) {
    if (url.empty()) return "no endpoint is configured";
    for (char c : url) {
        // As a signed char, a byte above 0x7F would be negative and wrongly count as a control
        // character.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return "the address contains spaces or control characters";
    }
    if (StartsWithNoCase(url, "https://")) return {};
    if (StartsWithNoCase(url, "http://")) {
        if (ServiceConfig::Current().http.allowPlainHttp) return {};
        return "plain http is refused; the address must use https";
    }
    return "only https addresses are supported";
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, WebForm form) {
    auto transfer = std::make_shared<Transfer>();
    transfer->url = std::move(url);
    transfer->isPost = true;
    transfer->form = std::move(form);
    return Start(std::move(transfer));
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    auto transfer = std::make_shared<Transfer>();
    transfer->url = std::move(url);
    return Start(std::move(transfer));
}

std::shared_ptr<WebRequest> WebRequest::Start(std::shared_ptr<Transfer> transfer) {
    // Copied on the calling thread, so the worker does not touch the unlocked configuration slot
    // and a later change leaves this transfer alone.
    transfer->http = ServiceConfig::Current().http;
    std::shared_ptr<WebRequest> request(new WebRequest(transfer));
    if (std::string refused = CheckAddress(transfer->url); !refused.empty()) {
        // A refused address gives a request that is already done and has no thread: Get("")
        // returns with isDone() true, the error "no endpoint is configured" and response code 0.
        transfer->Finish(std::move(refused));
        return request;
    }
    GlobalInit();
    Workers& workers = W();
    // Keeps finished threads from piling up. It locks the same non-recursive mutex, so it has to
    // run before the lock below.
    workers.Reap();
    std::lock_guard lock(workers.mutex);
    workers.running.push_back(Worker{std::thread([transfer] { Perform(*transfer); }), transfer});
    return request;
}

// Letting go of the last handle cancels a running transfer, so the caller must keep it until the
// request is done. The destructor does not wait for the worker.
WebRequest::~WebRequest() { Abort(); }

const std::string& WebRequest::url() const { return transfer_->url; }
bool WebRequest::isDone() const { return transfer_->done.load(std::memory_order_acquire); }
// Also empty while the request is running, so check isDone() before taking an empty text as
// success.
const std::string& WebRequest::error() const { return isDone() ? transfer_->error : kEmptyText; }
long WebRequest::responseCode() const { return isDone() ? transfer_->responseCode : 0; }
std::string WebRequest::text() const {
    const auto& b = bytes();
    return std::string(b.begin(), b.end());
}
const std::vector<std::uint8_t>& WebRequest::bytes() const { return isDone() ? transfer_->bytes : kNoBytes; }
float WebRequest::progress() const { return transfer_->downloadProgress.load(); }
float WebRequest::uploadProgress() const { return transfer_->uploadProgress.load(); }

// Returns at once; isDone() stays false until the worker has noticed the flag and finished.
void WebRequest::Abort() {
    if (!isDone()) transfer_->cancel = true;
}

// Blocks until every listed worker has ended, unlike Abort().
void WebRequest::AbortAll() { W().StopAll(); }

}  // namespace engine
