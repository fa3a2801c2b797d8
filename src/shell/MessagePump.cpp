#include "shell/MessagePump.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include "shell/ModalSession.h"

namespace korvale {

namespace {
// One pass serves messages for at most this long before it lets the event
// loop handle input (a Pause click) and continues in a later pass.
constexpr qint64 kMaxPassMilliseconds = 40;
// Retry interval while a modal widget we did not open ourselves is showing.
constexpr int kForeignModalRetryMilliseconds = 50;
// How often the main thread looks for a modal dialog it did not open itself.
constexpr int kForeignModalPollMilliseconds = 50;

bool ForeignModalShowing() {
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal->windowModality() == Qt::ApplicationModal;
}
}  // namespace

MessagePump::MessagePump(QObject* parent) : QObject(parent) {
    connect(&ModalSessionSignals::instance(), &ModalSessionSignals::allEnded, this,
            &MessagePump::scheduleDrain);
    foreignModalPoll_.setInterval(kForeignModalPollMilliseconds);
    connect(&foreignModalPoll_, &QTimer::timeout, this,
            [this] { foreignModal_ = ForeignModalShowing(); });
    foreignModalPoll_.start();
}

MessagePump::~MessagePump() { close(); }

bool MessagePump::post(std::function<void()> message) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) return false;
        queue_.push_back(std::move(message));
    }
    scheduleDrain();
    return true;
}

bool MessagePump::watch(const std::shared_ptr<Breakable>& pending) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return false;
    std::erase_if(replies_, [](const std::weak_ptr<Breakable>& r) { return r.expired(); });
    replies_.push_back(pending);
    return true;
}

void MessagePump::close() {
    std::deque<std::function<void()>> dropped;
    std::vector<std::weak_ptr<Breakable>> replies;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        closedFlag_ = true;
        dropped.swap(queue_);
        replies.swap(replies_);
    }
    // Destroying the unrun requests releases their workers with Closed, and
    // so does breaking the replies still to come.
    dropped.clear();
    for (const std::weak_ptr<Breakable>& r : replies)
        if (const std::shared_ptr<Breakable> pending = r.lock()) pending->Break();
}

bool MessagePump::holding() {
    // Dialogs opened by Qt itself count as modal sessions too.
    return ModalSession::active() || ForeignModalShowing();
}

bool MessagePump::holdingForWorker() const { return ModalSession::active() || foreignModal_; }

std::size_t MessagePump::pendingCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

void MessagePump::scheduleDrain() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (drainScheduled_ || closed_) return;
        drainScheduled_ = true;
    }
    QMetaObject::invokeMethod(this, &MessagePump::drain, Qt::QueuedConnection);
}

void MessagePump::drain() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        drainScheduled_ = false;
    }
    // A loop nested inside a message being served is not the top level: the
    // outer pass continues once that message returns.
    if (draining_) return;
    if (holding()) {
        // Our own sessions announce their end; a foreign one is polled.
        if (!ModalSession::active())
            QTimer::singleShot(kForeignModalRetryMilliseconds, this, &MessagePump::scheduleDrain);
        return;
    }
    draining_ = true;
    QElapsedTimer pass;
    pass.start();
    bool more = false;
    for (;;) {
        std::function<void()> message;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (queue_.empty()) break;
            if (holding() || pass.elapsed() > kMaxPassMilliseconds) {
                more = true;
                break;
            }
            message = std::move(queue_.front());
            queue_.pop_front();
        }
        message();
    }
    draining_ = false;
    if (more) {
        if (holding() && !ModalSession::active())
            QTimer::singleShot(kForeignModalRetryMilliseconds, this, &MessagePump::scheduleDrain);
        else if (!holding())
            scheduleDrain();
    }
}

}  // namespace korvale
