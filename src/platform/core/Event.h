#pragma once
#include <algorithm>
#include <functional>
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
        handlers_.push_back({id, std::move(handler)});
        return id;
    }
    void Remove(int token) {
        handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(), [&](auto& h) { return h.id == token; }),
                        handlers_.end());
    }
    void Clear() { handlers_.clear(); }
    bool empty() const { return handlers_.empty(); }

    void Raise(Args... args) const {
        auto snapshot = handlers_;
        for (auto& h : snapshot) h.fn(args...);
    }

private:
    struct Entry {
        int id;
        Handler fn;
    };
    std::vector<Entry> handlers_;
    int nextId_ = 1;
};

}  // namespace engine
