#pragma once
#include <QObject>
#include <QTimer>
#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace korvale {

// The worker-to-main half of the connection between the engine's thread and
// the main thread. Every engine message, one-way or synchronous, joins one
// queue, so messages arrive in the order they were sent. The main thread
// serves the queue only from its top-level event loop: never while a modal
// session is open (ModalSession, or any application-modal widget), and never
// from an event loop nested inside a message being served. A synchronous
// request therefore holds its worker for as long as a modal session runs,
// which is what holds a paused calculation.
class MessagePump : public QObject {
    Q_OBJECT
  public:
    // Thrown to the worker by request() once the pump is closed.
    struct Closed {};

    explicit MessagePump(QObject* parent = nullptr);
    ~MessagePump() override;

    // Any thread. Queues a one-way message; false (and dropped) once closed.
    bool post(std::function<void()> message);

    // Worker thread. Queues fn and blocks until the main thread has run it,
    // returning its result (or rethrowing what it threw). Throws Closed when
    // the pump is or gets closed before fn ran.
    template <typename R>
    R request(std::function<R()> fn) {
        auto task = std::make_shared<std::packaged_task<R()>>(std::move(fn));
        std::future<R> answer = task->get_future();
        // The queue holds the only reference, so dropping the message
        // breaks the promise and releases this thread.
        if (!post([task = std::move(task)] { (*task)(); })) throw Closed{};
        try {
            return answer.get();
        } catch (const std::future_error&) {
            // The task was dropped unrun: the pump closed meanwhile.
            throw Closed{};
        }
    }

    // Worker thread. Queues fn, which the main thread runs with a reply to
    // call once the answer is known (later, from its ordinary event loop:
    // an alert opened with open() answers when the user has chosen), and
    // blocks until the reply comes, returning it. Throws Closed when the
    // pump is or gets closed first, or when the reply is dropped uncalled.
    template <typename R>
    R requestReply(std::function<void(std::function<void(R)> reply)> fn) {
        auto pending = std::make_shared<PendingReply<R>>();
        std::future<R> answer = pending->promise.get_future();
        if (!watch(pending)) throw Closed{};
        // The reply holds the only reference once fn has run, so dropping
        // it unanswered breaks the promise and releases this thread.
        std::function<void(R)> reply = [pending](R value) { pending->Settle(std::move(value)); };
        if (!post(
                [fn = std::move(fn), reply = std::move(reply)]() mutable { fn(std::move(reply)); }))
            throw Closed{};
        try {
            return answer.get();
        } catch (const std::future_error&) {
            throw Closed{};
        }
    }

    // Main thread. Drops every queued message (their waiting workers get
    // Closed), releases the workers whose replies are still to come (Closed
    // too), and refuses new messages. Used when the program ends.
    void close();

    // Whether the main thread currently holds the queue (a modal session).
    static bool holding();
    // The same, as far as another thread can tell without asking: one of our
    // own modal sessions is open, or the main thread saw a dialog of Qt's own
    // at its last look (every kForeignModalPollMilliseconds).
    bool holdingForWorker() const;
    // Any thread: whether close() was called.
    bool isClosed() const { return closedFlag_.load(); }
    // Messages waiting to be served.
    std::size_t pendingCount() const;

  private:
    // A reply still to come, which close() may break.
    struct Breakable {
        virtual ~Breakable() = default;
        virtual void Break() = 0;
    };
    template <typename R>
    struct PendingReply : Breakable {
        std::promise<R> promise;
        std::atomic<bool> settled{false};
        void Settle(R value) {
            if (!settled.exchange(true)) promise.set_value(std::move(value));
        }
        void Break() override {
            if (!settled.exchange(true)) promise.set_exception(std::make_exception_ptr(Closed{}));
        }
    };
    // Keeps an eye on a reply for close(); false once closed.
    bool watch(const std::shared_ptr<Breakable>& pending);

    void scheduleDrain();
    void drain();

    mutable std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::weak_ptr<Breakable>> replies_;
    bool closed_ = false;
    std::atomic<bool> closedFlag_{false};
    std::atomic<bool> foreignModal_{false};
    QTimer foreignModalPoll_;
    bool drainScheduled_ = false;
    bool draining_ = false;  // main thread only
};

}  // namespace korvale
