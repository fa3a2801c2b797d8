#pragma once
#include <memory>
#include <mutex>
#include <typeinfo>
#include <vector>

namespace korvale {

// Working storage that stages keep from one call to the next (buffers sized
// for the largest dataset seen, whose fresh allocation would cost page
// faults every time; the envelope simulations call the stages a hundred
// times): one object of each type, made on first use. Whoever runs stages
// on one thread owns a shelf (a run's context holds one), so no two threads
// use a shelf at once.
class ScratchShelf {
  public:
    template <class T>
    T& Get() {
        for (const Item& item : items_)
            if (*item.type == typeid(T)) return *static_cast<T*>(item.object.get());
        items_.push_back(Item{&typeid(T), std::make_shared<T>()});
        return *static_cast<T*>(items_.back().object.get());
    }

  private:
    struct Item {
        const std::type_info* type;
        std::shared_ptr<void> object;
    };
    std::vector<Item> items_;
};

// Shelves lent to tasks that run one after another on a few threads: a task
// takes one (a kept one when there is one) and gives it back when done.
class ScratchShelves {
  public:
    std::shared_ptr<ScratchShelf> Take() {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (kept_.empty()) return std::make_shared<ScratchShelf>();
        std::shared_ptr<ScratchShelf> shelf = std::move(kept_.back());
        kept_.pop_back();
        return shelf;
    }
    void Give(std::shared_ptr<ScratchShelf> shelf) {
        const std::lock_guard<std::mutex> lock(mutex_);
        kept_.push_back(std::move(shelf));
    }

  private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<ScratchShelf>> kept_;
};

}  // namespace korvale
