#pragma once
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

// A multicast event of the platform (scene loaded, window focus, ...). Handlers run in the order
// they were added; a handler added or removed while the event runs takes effect on the next raise.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    // A handler may destroy the event's owner: the running raises end after that handler, and the
    // handlers stay alive until the outermost of them returns.
    ~Event() {
        if (!raising_) return;
        RaiseFrame* outermost = raising_;
        for (RaiseFrame* f = raising_; f; f = f->outer) {
            f->destroyed = true;
            outermost = f;
        }
        outermost->orphans = std::move(handlers_);
    }

    // Returns a token that removes the handler.
    int Add(Handler handler) {
        int id = nextId_++;
        handlers_.push_back(std::make_unique<Entry>(Entry{id, std::move(handler)}));
        ++live_;
        return id;
    }
    void Remove(int token) {
        for (auto& h : handlers_) {
            if (h->id == token && !h->removedAt) MarkRemoved(*h);
        }
        EraseRemoved();
    }
    void Clear() {
        for (auto& h : handlers_) {
            if (!h->removedAt) MarkRemoved(*h);
        }
        EraseRemoved();
    }
    bool empty() const { return live_ == 0; }

    // Runs the handlers present when it began, removed ones included; a raise from inside a handler
    // sees the handlers as they are then. Entries stay in place until the outermost raise ends.
    void Raise(Args... args) const {
        RaiseFrame frame(*this);
        const size_t n = handlers_.size();
        const unsigned long long begun = removals_;
        for (size_t i = 0; i < n; ++i) {
            Entry& h = *handlers_[i];
            if (h.removedAt != 0 && h.removedAt <= begun) continue;
            h.fn(args...);
            if (frame.destroyed) return;
        }
    }

private:
    struct Entry {
        int id;
        Handler fn;
        unsigned long long removedAt = 0;  // the removal's number; 0 while present
    };
    // One running raise; the innermost is the event's raising_.
    struct RaiseFrame {
        explicit RaiseFrame(const Event& e) : event(&e), outer(e.raising_) { e.raising_ = this; }
        ~RaiseFrame() {
            if (destroyed) return;  // the event is gone; orphans go with the outermost frame
            event->raising_ = outer;
            if (!outer) event->EraseRemoved();
        }
        RaiseFrame(const RaiseFrame&) = delete;
        RaiseFrame& operator=(const RaiseFrame&) = delete;
        const Event* event;
        RaiseFrame* outer;
        bool destroyed = false;
        std::vector<std::unique_ptr<Entry>> orphans;
    };

    void MarkRemoved(Entry& h) {
        h.removedAt = ++removals_;
        --live_;
    }
    void EraseRemoved() const {
        if (raising_ || live_ == handlers_.size()) return;
        handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(), [](auto& h) { return h->removedAt != 0; }),
                        handlers_.end());
    }

    // Entries live apart so that one keeps its place while handlers are added during a raise.
    mutable std::vector<std::unique_ptr<Entry>> handlers_;
    mutable RaiseFrame* raising_ = nullptr;
    unsigned long long removals_ = 0;
    size_t live_ = 0;
    int nextId_ = 1;
};

}  // namespace engine
