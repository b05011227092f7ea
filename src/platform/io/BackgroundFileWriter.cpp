/*
 * Runs posted items one at a time on a single thread and lets callers wait for one key or for
 * everything. Items are numbered as they are posted and run in that order, so one counter of the
 * last finished number tells whether a given item is done. One mutex guards the queue, counters
 * and key map, and is let go while an item works.
 */
#include "platform/io/BackgroundFileWriter.h"

#include <pthread.h>

#include <new>

namespace engine {

BackgroundFileWriter::~BackgroundFileWriter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

BackgroundFileWriter& BackgroundFileWriter::Shared() {
    static BackgroundFileWriter writer;
    // Registered once. Holding the mutex across the fork keeps the child from inheriting it locked
    // by a thread it lacks, or a half-changed queue.
    static const bool forkHandled = [] {
        // A forked child has no writer thread: it starts with an empty queue and its own thread;
        // the writes in flight are the parent's.
        ::pthread_atfork([] { writer.mutex_.lock(); }, [] { writer.mutex_.unlock(); },
                         [] {
                             writer.queue_.clear();
                             writer.lastForKey_.clear();
                             // With both counters equal, nothing counts as pending in the child.
                             writer.finished_ = writer.posted_;
                             // The thread object names a thread of the parent; it is forgotten, not joined.
                             new (&writer.thread_) std::thread();
                             writer.mutex_.unlock();
                         });
        return true;
    }();
    (void)forkHandled;
    return writer;
}

void BackgroundFileWriter::Post(std::string key, std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        // Numbered and queued under one lock, since finished_ relies on queue order matching
        // number order.
        const std::uint64_t number = ++posted_;
        lastForKey_[key] = number;
        queue_.push_back(Item{number, std::move(key), std::move(work)});
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
}

void BackgroundFileWriter::WaitUntilDone(std::unique_lock<std::mutex>& lock, std::uint64_t number) {
    // With finished_ at 4 and number at 6 this waits for items 5 and 6; later posts do not prolong
    // it.
    done_.wait(lock, [&] { return finished_ >= number; });
}

void BackgroundFileWriter::WaitFor(const std::string& key) {
    std::unique_lock lock(mutex_);
    const auto it = lastForKey_.find(key);
    if (it == lastForKey_.end()) return;
    WaitUntilDone(lock, it->second);
}

void BackgroundFileWriter::WaitAll() {
    std::unique_lock lock(mutex_);
    WaitUntilDone(lock, posted_);
}

bool BackgroundFileWriter::IsPending(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto it = lastForKey_.find(key);
    return it != lastForKey_.end() && it->second > finished_;
}

std::size_t BackgroundFileWriter::pendingCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(posted_ - finished_);
}

void BackgroundFileWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and everything has run
        Item item = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        try {
            item.work();
        } catch (...) {
        }
        item.work = nullptr;  // released off the lock, before waiters wake
        lock.lock();
        finished_ = item.number;
        // A newer item for the same key must stay: when 3 finishes while the map holds 5, WaitFor
        // still has to wait for 5.
        if (const auto it = lastForKey_.find(item.key); it != lastForKey_.end() && it->second == item.number) {
            lastForKey_.erase(it);
        }
        done_.notify_all();
    }
}

}  // namespace engine
