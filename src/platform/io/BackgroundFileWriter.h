#pragma once
// One background thread that runs file work (writes, flushes, renames) in the order it was
// posted, so that the main thread never waits on the disk. Work is keyed by the file (or folder)
// it touches; WaitFor blocks until everything posted for a key so far has run, so a reader of
// that file sees the last write. Work runs off the main thread: it touches no engine state and
// hands its outcome back itself (e.g. through MainThreadQueue). An exception escaping a work
// item is swallowed.
//
//   BackgroundFileWriter::Shared().Post(path, [bytes, path] { FileUtil::WriteAllBytes(path, *bytes); });
//   BackgroundFileWriter::Shared().WaitFor(path);   // before reading the file
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace engine {

class BackgroundFileWriter {
public:
    BackgroundFileWriter() = default;
    // Finishes every posted item, then ends the thread.
    ~BackgroundFileWriter();
    BackgroundFileWriter(const BackgroundFileWriter&) = delete;
    BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;

    // The writer of the process; its queue is finished when the process exits normally. A child
    // made by fork starts with an empty queue.
    static BackgroundFileWriter& Shared();

    // Queues `work` after everything posted before it; the thread starts with the first item.
    void Post(std::string key, std::function<void()> work);
    // Blocks until every item posted for `key` before the call has run.
    void WaitFor(const std::string& key);
    // Blocks until every item posted before the call has run.
    void WaitAll();
    // Whether an item posted for `key` has not run yet.
    bool IsPending(const std::string& key) const;
    // Items queued or running.
    std::size_t pendingCount() const;

private:
    struct Item {
        std::uint64_t number;
        std::string key;
        std::function<void()> work;
    };
    void Run();
    void WaitUntilDone(std::unique_lock<std::mutex>& lock, std::uint64_t number);

    mutable std::mutex mutex_;
    std::condition_variable wake_;   // the thread: work or stop
    std::condition_variable done_;   // waiters: an item finished
    std::deque<Item> queue_;
    std::unordered_map<std::string, std::uint64_t> lastForKey_;  // the newest item number per key
    std::uint64_t posted_ = 0;
    std::uint64_t finished_ = 0;  // items run, in order: every number up to this one has run
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace engine
