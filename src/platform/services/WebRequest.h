#pragma once
// HTTP requests to the outside services: multipart form posts and downloads, run by libcurl on a
// worker thread. A coroutine waits for one by yielding it:
//
//     WebForm form;
//     form.AddField("report", text);
//     auto request = WebRequest::Post(address, std::move(form));
//     co_yield request;
//     if (request->error().empty()) Debug::Log(request->text());
//
// Addresses must be https:// (plain http:// only while ServiceConfig::http.allowPlainHttp is
// set); an empty address means "not configured". A request to an address that cannot be used is
// done at once with the reason as its error. Redirects are not followed; proxies are never used
// for the loopback host. Replies larger than ServiceConfig::http.maxResponseBytes are refused.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/time/Coroutine.h"

namespace engine {

class WebForm {
public:
    struct Field {
        std::string name;
        std::vector<std::uint8_t> data;
        // Set for file fields only.
        std::string fileName;
        std::string mimeType;
        bool isFile = false;
    };

    void AddField(std::string name, std::string_view value);
    void AddBinaryData(std::string fieldName, std::vector<std::uint8_t> data, std::string fileName = "file.dat",
                       std::string mimeType = "application/octet-stream");

    const std::vector<Field>& fields() const { return fields_; }

private:
    std::vector<Field> fields_;
};

class WebRequest final : public CustomYieldInstruction {
public:
    static std::shared_ptr<WebRequest> Post(std::string url, WebForm form);
    static std::shared_ptr<WebRequest> Get(std::string url);

    // UTF-8 text as a URL query component: RFC 3986 percent-encoding of every byte but the
    // unreserved ones (a space is %20).
    static std::string EscapeQueryComponent(std::string_view text);

    // Empty when requests may go to `url`; otherwise why not.
    static std::string CheckAddress(std::string_view url);

    ~WebRequest() override;
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    const std::string& url() const;
    bool isDone() const;
    bool keepWaiting() const override { return !isDone(); }

    // Read once done (before that they are empty): the error text (a transport failure, an HTTP
    // status of 400 or more, a refused address; empty on success), the HTTP status (0 when no
    // reply came), and the reply.
    const std::string& error() const;
    long responseCode() const;
    std::string text() const;
    const std::vector<std::uint8_t>& bytes() const;

    // 0 to 1.
    float progress() const;
    float uploadProgress() const;

    // Stops a running transfer; it ends with an error.
    void Abort();

    // Stops every running transfer and waits for the workers (the platform reset does this).
    static void AbortAll();

    struct Transfer;

private:
    explicit WebRequest(std::shared_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
    static std::shared_ptr<WebRequest> Start(std::shared_ptr<Transfer> transfer);

    std::shared_ptr<Transfer> transfer_;
};

}  // namespace engine
