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
        const size_t n = handlers_.size();
        const unsigned long long begun = removals_;
        Depth depth(*this);
        for (size_t i = 0; i < n; ++i) {
            Entry& h = *handlers_[i];
            if (h.removedAt != 0 && h.removedAt <= begun) continue;
            h.fn(args...);
        }
    }

private:
    struct Entry {
        int id;
        Handler fn;
        unsigned long long removedAt = 0;  // the removal's number; 0 while present
    };
    struct Depth {
        explicit Depth(const Event& e) : event(e) { ++event.raising_; }
        ~Depth() {
            if (--event.raising_ == 0) event.EraseRemoved();
        }
        const Event& event;
    };

    void MarkRemoved(Entry& h) {
        h.removedAt = ++removals_;
        --live_;
    }
    void EraseRemoved() const {
        if (raising_ > 0 || live_ == handlers_.size()) return;
        handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(), [](auto& h) { return h->removedAt != 0; }),
                        handlers_.end());
    }

    // Entries live apart so that one keeps its place while handlers are added during a raise.
    mutable std::vector<std::unique_ptr<Entry>> handlers_;
    mutable int raising_ = 0;
    unsigned long long removals_ = 0;
    size_t live_ = 0;
    int nextId_ = 1;
};

}  // namespace engine
