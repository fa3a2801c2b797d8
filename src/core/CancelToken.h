#pragma once
#include <atomic>
#include <memory>

namespace korvale {

// A request to end a run, shared by the copies of one token: any thread may
// cancel, the run sees it at its next stop check (Reporter::StopCheck).
class CancelToken {
  public:
    void Cancel() const { flag_->store(true, std::memory_order_relaxed); }
    bool Cancelled() const { return flag_->load(std::memory_order_relaxed); }

  private:
    std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace korvale
