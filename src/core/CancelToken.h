#pragma once
#include <atomic>
#include <memory>

namespace korvale {

// A request to end a run, shared by the copies of one token: any thread may
// cancel, the run sees it at its next stop check (Reporter::StopCheck).
class CancelToken {
  public:
    CancelToken() = default;
    // A token whose flag is `flag`, which lives as long as the program (a
    // signal handler's: a lock-free atomic store is async-signal-safe, so
    // the handler cancels with flag.store(true)).
    static CancelToken OnLastingFlag(std::atomic<bool>& flag) {
        static_assert(std::atomic<bool>::is_always_lock_free);
        CancelToken token;
        token.flag_ = std::shared_ptr<std::atomic<bool>>(std::shared_ptr<void>(), &flag);
        return token;
    }

    void Cancel() const { flag_->store(true, std::memory_order_relaxed); }
    bool Cancelled() const { return flag_->load(std::memory_order_relaxed); }

  private:
    std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace korvale
