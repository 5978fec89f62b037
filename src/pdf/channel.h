#pragma once
// The two channels between the UI thread and the PDF worker: a bounded job channel that the
// UI only ever sends to without waiting, and an unbounded event channel back. Both are small
// queues over one mutex and one condition variable. The receiver sees disconnection once the
// last sender is gone; senders see it once the receiver is gone. Values that cannot be
// delivered are handed back to the caller, who decides when they are freed.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "pdf/messages.h"

namespace pagix::pdf {

// Slots of the job channel, and the most jobs the worker keeps pending.
inline constexpr std::size_t JOB_QUEUE_CAPACITY = 32;

enum class SendStatus { Sent, Full, Disconnected };

// Outcome of a non-blocking send. On anything but Sent, `rejected` holds the value again.
template <class T>
struct SendResult {
  SendStatus status = SendStatus::Sent;
  std::optional<T> rejected;
  bool sent() const { return status == SendStatus::Sent; }
};

enum class ReceiveStatus { Received, Empty, Disconnected };

template <class T>
struct ReceiveResult {
  ReceiveStatus status = ReceiveStatus::Empty;
  std::optional<T> value;  // set only when Received
};

namespace detail {

template <class T>
struct ChannelState {
  explicit ChannelState(std::size_t cap) : capacity(cap) {}
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> queue;
  const std::size_t capacity;
  std::size_t senders = 1;
  bool receiver_alive = true;
  // When the queue last went from empty to holding a value.
  std::chrono::steady_clock::time_point waiting_since{};
};

}  // namespace detail

template <class T>
class Receiver;

// Sending end. Copies are further senders of the same channel.
template <class T>
class Sender {
 public:
  Sender() = default;
  Sender(const Sender& other) : state_(other.state_) {
    if (state_) {
      std::lock_guard<std::mutex> guard(state_->mutex);
      ++state_->senders;
    }
  }
  Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { reset(); }

  // Releases this end; when it was the last sender the receiver sees disconnection.
  void reset() {
    if (!state_) return;
    {
      std::lock_guard<std::mutex> guard(state_->mutex);
      if (--state_->senders == 0) state_->ready.notify_all();
    }
    state_.reset();
  }

  bool valid() const { return state_ != nullptr; }

  // Never waits. A full or disconnected channel gives the value back.
  SendResult<T> try_send(T value) {
    if (!state_) return {SendStatus::Disconnected, std::move(value)};
    std::unique_lock<std::mutex> guard(state_->mutex);
    if (!state_->receiver_alive) return {SendStatus::Disconnected, std::move(value)};
    if (state_->queue.size() >= state_->capacity) return {SendStatus::Full, std::move(value)};
    if (state_->queue.empty()) state_->waiting_since = std::chrono::steady_clock::now();
    state_->queue.push_back(std::move(value));
    guard.unlock();
    state_->ready.notify_one();
    return {};
  }

 private:
  friend class Receiver<T>;
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel(std::size_t capacity);
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

  std::shared_ptr<detail::ChannelState<T>> state_;
};

// Receiving end; one per channel, moved, never copied.
template <class T>
class Receiver {
 public:
  Receiver() = default;
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  Receiver(Receiver&& other) noexcept : state_(std::move(other.state_)) {}
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      reset();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~Receiver() { reset(); }

  // Releases this end: later sends fail, and whatever still waits in the queue is freed here
  // rather than whenever the last sender happens to go.
  void reset() {
    if (!state_) return;
    std::deque<T> dropped;
    {
      std::lock_guard<std::mutex> guard(state_->mutex);
      state_->receiver_alive = false;
      dropped.swap(state_->queue);
    }
    state_.reset();
  }

  bool valid() const { return state_ != nullptr; }

  // Waits without time-out. nullopt once the queue is empty and every sender is gone.
  std::optional<T> receive() {
    if (!state_) return std::nullopt;
    std::unique_lock<std::mutex> guard(state_->mutex);
    state_->ready.wait(guard, [this] { return !state_->queue.empty() || state_->senders == 0; });
    if (state_->queue.empty()) return std::nullopt;
    return pop(guard);
  }

  // Waits at most `timeout`: Empty when it passed with nothing sent.
  ReceiveResult<T> receive_for(std::chrono::milliseconds timeout) {
    if (!state_) return {ReceiveStatus::Disconnected, std::nullopt};
    std::unique_lock<std::mutex> guard(state_->mutex);
    state_->ready.wait_for(guard, timeout, [this] { return !state_->queue.empty() || state_->senders == 0; });
    if (!state_->queue.empty()) return {ReceiveStatus::Received, pop(guard)};
    return {state_->senders == 0 ? ReceiveStatus::Disconnected : ReceiveStatus::Empty, std::nullopt};
  }

  // Since when values have waited without a break; nullopt when none waits.
  std::optional<std::chrono::steady_clock::time_point> waiting_since() const {
    if (!state_) return std::nullopt;
    std::lock_guard<std::mutex> guard(state_->mutex);
    if (state_->queue.empty()) return std::nullopt;
    return state_->waiting_since;
  }

  // Never waits. Disconnected only once nothing is left to receive.
  ReceiveResult<T> try_receive() {
    if (!state_) return {ReceiveStatus::Disconnected, std::nullopt};
    std::unique_lock<std::mutex> guard(state_->mutex);
    if (!state_->queue.empty()) return {ReceiveStatus::Received, pop(guard)};
    return {state_->senders == 0 ? ReceiveStatus::Disconnected : ReceiveStatus::Empty, std::nullopt};
  }

  // Never waits: everything that is waiting now, oldest first.
  std::vector<T> drain() {
    std::vector<T> out;
    if (!state_) return out;
    std::lock_guard<std::mutex> guard(state_->mutex);
    out.reserve(state_->queue.size());
    for (auto& value : state_->queue) out.push_back(std::move(value));
    state_->queue.clear();
    return out;
  }

  // Never waits: some value waiting now satisfies `pred`. Nothing is taken.
  template <class Pred>
  bool any_waiting(Pred pred) const {
    if (!state_) return false;
    std::lock_guard<std::mutex> guard(state_->mutex);
    for (const auto& value : state_->queue) {
      if (pred(value)) return true;
    }
    return false;
  }

  // True once every sender is gone (values may still wait in the queue).
  bool senders_gone() const {
    if (!state_) return true;
    std::lock_guard<std::mutex> guard(state_->mutex);
    return state_->senders == 0;
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel(std::size_t capacity);
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

  T pop(std::unique_lock<std::mutex>&) {
    T value = std::move(state_->queue.front());
    state_->queue.pop_front();
    return value;
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

// A channel of `capacity` slots; SIZE_MAX makes it unbounded.
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity) {
  auto state = std::make_shared<detail::ChannelState<T>>(capacity);
  return {Sender<T>(state), Receiver<T>(state)};
}

using JobSender = Sender<PdfJob>;
using JobReceiver = Receiver<PdfJob>;
using EventSender = Sender<WorkerEvent>;
using EventReceiver = Receiver<WorkerEvent>;

struct JobChannel {
  JobSender sender;
  JobReceiver receiver;
};

struct EventChannel {
  EventSender sender;
  EventReceiver receiver;
};

inline JobChannel make_job_channel() {
  auto [sender, receiver] = make_channel<PdfJob>(JOB_QUEUE_CAPACITY);
  return {std::move(sender), std::move(receiver)};
}

// Unbounded: a send never waits and fails only once the receiver is gone.
inline EventChannel make_event_channel() {
  auto [sender, receiver] = make_channel<WorkerEvent>(std::numeric_limits<std::size_t>::max());
  return {std::move(sender), std::move(receiver)};
}

}  // namespace pagix::pdf
