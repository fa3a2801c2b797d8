#pragma once
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/RunContext.h"

namespace korvale {

// Threads that wait for slices of work, kept for the life of a run context so
// that sharing out a short loop costs no thread start. The calling thread
// always takes the first slice itself.
class WorkerPool {
  public:
    explicit WorkerPool(unsigned helpers) {
        for (unsigned t = 0; t < helpers; ++t) threads_.emplace_back([this] { Serve(); });
    }
    ~WorkerPool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    unsigned Helpers() const { return static_cast<unsigned>(threads_.size()); }

    // Runs part(0) .. part(parts - 1), part 0 here and the others on the
    // helpers (parts - 1 must not exceed Helpers()), and waits for all. Only
    // as many helpers wake as there are parts for them; any helper may take
    // any part, and this thread takes the parts no helper has taken yet once
    // its own is done. The first exception of any part is rethrown afterwards.
    void Run(std::size_t parts, const std::function<void(std::size_t)>& part) {
        std::vector<std::exception_ptr> errors(parts);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job_ = &part;
            errors_ = &errors;
            parts_ = parts;
            next_ = 1;
            pending_ = parts - 1;
        }
        if (parts - 1 >= threads_.size())
            wake_.notify_all();
        else
            for (std::size_t i = 1; i < parts; ++i) wake_.notify_one();
        try {
            part(0);
        } catch (...) {
            errors[0] = std::current_exception();
        }
        for (;;) {
            std::size_t slot;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (next_ >= parts_) break;
                slot = next_++;
            }
            RunPart(slot, part, errors);
        }
        {
            std::unique_lock<std::mutex> lock(mutex_);
            done_.wait(lock, [&] { return pending_ == 0; });
            job_ = nullptr;
        }
        for (const std::exception_ptr& e : errors)
            if (e) std::rethrow_exception(e);
    }

  private:
    // Runs one part taken from the job and counts it done.
    void RunPart(std::size_t slot, const std::function<void(std::size_t)>& job,
                 std::vector<std::exception_ptr>& errors) {
        try {
            job(slot);
        } catch (...) {
            errors[slot] = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (--pending_ == 0) done_.notify_one();
    }

    void Serve() {
        for (;;) {
            const std::function<void(std::size_t)>* job;
            std::vector<std::exception_ptr>* errors;
            std::size_t slot;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return quit_ || (job_ && next_ < parts_); });
                if (quit_) return;
                slot = next_++;
                job = job_;
                errors = errors_;
            }
            RunPart(slot, *job, *errors);
        }
    }

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(std::size_t)>* job_ = nullptr;
    std::vector<std::exception_ptr>* errors_ = nullptr;
    std::size_t parts_ = 0, next_ = 0, pending_ = 0;
    bool quit_ = false;
};

// Runs body(part, first, last) over consecutive, nearly even slices of
// 0 .. count - 1, one slice per thread of the pool (and the calling thread),
// at least `grain` items a slice; with no pool or a small count everything
// runs here. Bodies must not talk to the host: the engine's messages stay on
// the calling thread. The first exception a slice throws is rethrown.
template <class Body>
void ParallelFor(WorkerPool* pool, std::size_t count, Body&& body, std::size_t grain = 1) {
    const std::size_t most = pool ? std::size_t{pool->Helpers()} + 1 : 1;
    const std::size_t parts =
        std::max<std::size_t>(1, std::min(most, count / std::max<std::size_t>(grain, 1)));
    if (parts == 1) {
        body(std::size_t{0}, std::size_t{0}, count);
        return;
    }
    pool->Run(parts, [&](std::size_t part) {
        body(part, count * part / parts, count * (part + 1) / parts);
    });
}

// The number of slices ParallelFor will use (for sizing per-slice results).
inline std::size_t ParallelSlices(const WorkerPool* pool) { return pool ? pool->Helpers() + 1 : 1; }

// The run's helpers for the indexed searches: none when it runs on
// one thread or the straightforward scans; made on first use.
inline WorkerPool* WorkersOf(RunContext& calc) {
    if (calc.straightforward || calc.threads <= 1) return nullptr;
    if (!calc.workers || calc.workers->Helpers() + 1 != calc.threads)
        calc.workers = std::make_shared<WorkerPool>(calc.threads - 1);
    return calc.workers.get();
}

}  // namespace korvale
