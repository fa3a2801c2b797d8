#pragma once
#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace korvale {

// Work handed to threads of its own while the caller goes on. At most
// `limit` tasks are pending at once (queued or running), so what they hold
// stays bounded. A task that fails cancels the others; its exception (the
// one of the task added first, when several fail) reaches the caller at its
// next Add or at Finish. Tasks look at Cancelled() (or call ThrowIfCancelled)
// to end early. The destructor cancels and joins, so the group must go away
// before anything its tasks use.
class BackgroundTasks {
  public:
    // With `niceness` above 0 the tasks' threads run that many steps below
    // the caller's priority (where the system allows it), so that the
    // caller's own work, which the tasks wait for in the end, gets the
    // processors first when both want them.
    BackgroundTasks(unsigned threads, std::size_t limit, int niceness = 0)
        : limit_(limit < 1 ? 1 : limit) {
        try {
            for (unsigned t = 0; t < threads; ++t)
                threads_.emplace_back([this, niceness] {
                    Lower(niceness);
                    Serve();
                });
        } catch (...) {
            Cancel();  // the threads already started end before the failure passes on
            throw;
        }
    }
    ~BackgroundTasks() { Cancel(); }
    BackgroundTasks(const BackgroundTasks&) = delete;
    BackgroundTasks& operator=(const BackgroundTasks&) = delete;

    // Queues the task, first waiting while `limit` are pending. While it
    // waits, `poll` runs on this thread every few milliseconds (a stop
    // check may throw from it). Rethrows a task's failure.
    void Add(std::function<void()> task, const std::function<void()>& poll = {}) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            WaitUntil(lock, poll, [&] { return pending_ < limit_ || failed_; });
            if (!failed_ && !stopped_) {
                queue_.push_back({added_++, std::move(task)});
                ++pending_;
                work_.notify_one();
                return;
            }
        }
        Cancel();
        RethrowFailure();
    }

    // Waits until every task has ended (polling as Add does), ends the
    // threads and rethrows a task's failure.
    void Finish(const std::function<void()>& poll = {}) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            WaitUntil(lock, poll, [&] { return pending_ == 0 || failed_; });
        }
        Cancel();
        RethrowFailure();
    }

    // Drops the queued tasks, tells the running ones to end and waits for
    // them; a task ended by the cancellation is no failure. Never throws.
    void Cancel() noexcept {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            cancelled_ = true;
            stopped_ = true;
            pending_ -= queue_.size();
            queue_.clear();
        }
        work_.notify_all();
        for (std::thread& t : threads_)
            if (t.joinable()) t.join();
    }

    bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }
    // Ends a task that has been cancelled (not counted as a failure).
    void ThrowIfCancelled() const {
        if (Cancelled()) throw Cancellation{};
    }

    // The failure of the earliest added task that failed, or none.
    std::exception_ptr Failure() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return failure_;
    }

  private:
    struct Cancellation {};
    struct Item {
        std::size_t order;
        std::function<void()> run;
    };

    template <class Ready>
    void WaitUntil(std::unique_lock<std::mutex>& lock, const std::function<void()>& poll,
                   Ready ready) {
        while (!ready()) {
            if (!poll) {
                changed_.wait(lock);
                continue;
            }
            changed_.wait_for(lock, std::chrono::milliseconds(20));
            if (ready()) break;
            lock.unlock();
            poll();
            lock.lock();
        }
    }

    // Lowers this thread's priority by `niceness` steps on Linux (a thread's
    // own niceness, which it inherited from the caller); a refusal leaves it.
    static void Lower(int niceness) {
#if defined(__linux__)
        if (niceness <= 0) return;
        const auto self = static_cast<id_t>(syscall(SYS_gettid));
        errno = 0;
        const int now = getpriority(PRIO_PROCESS, self);
        if (errno == 0) (void)setpriority(PRIO_PROCESS, self, std::min(now + niceness, 19));
#else
        (void)niceness;
#endif
    }

    void RethrowFailure() const {
        if (std::exception_ptr e = Failure()) std::rethrow_exception(e);
    }

    void Serve() {
        for (;;) {
            Item item;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                work_.wait(lock, [&] { return stopped_ || !queue_.empty(); });
                if (queue_.empty()) return;
                item = std::move(queue_.front());
                queue_.pop_front();
            }
            std::exception_ptr error;
            try {
                if (!Cancelled()) item.run();
            } catch (const Cancellation&) {
            } catch (...) {
                error = std::current_exception();
            }
            item.run = nullptr;  // what the task holds goes before it counts as ended
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (error) {
                    if (!failure_ || item.order < failureOrder_) {
                        failure_ = error;
                        failureOrder_ = item.order;
                    }
                    failed_ = true;
                    cancelled_ = true;
                }
                --pending_;
            }
            changed_.notify_all();
        }
    }

    const std::size_t limit_;
    std::vector<std::thread> threads_;
    mutable std::mutex mutex_;
    std::condition_variable work_, changed_;
    std::deque<Item> queue_;
    std::size_t pending_ = 0, added_ = 0, failureOrder_ = 0;
    std::exception_ptr failure_;
    bool failed_ = false, stopped_ = false;
    std::atomic<bool> cancelled_{false};
};

}  // namespace korvale
