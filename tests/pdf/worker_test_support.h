#pragma once
// Test doubles for the worker loop: job handlers that record what they run and can hold a
// job or a search step until the test lets it go, and helpers to watch a worker end.

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "pdf/channel.h"
#include "pdf/job_handlers.h"
#include "pdf/messages.h"

namespace pagix::pdf::testing {

// One line per event with every identifier it carries, for exact comparisons.
inline std::string event_text(const WorkerEvent& event) {
  std::ostringstream out;
  out << event_kind_name(event);
  std::visit(
      [&out](const auto& e) {
        out << " gen=" << e.generation;
        if constexpr (requires { e.request_id; }) out << " request=" << e.request_id;
        if constexpr (requires { e.layout_serial; }) out << " serial=" << e.layout_serial;
        if constexpr (requires { e.page; }) out << " page=" << e.page;
        if constexpr (requires { e.search_id; }) out << " search=" << e.search_id;
        if constexpr (requires { e.finished; }) out << " finished=" << e.finished << " hits=" << e.hits.size();
        if constexpr (requires { e.message; }) out << " message=" << e.message;
      },
      event);
  return out.str();
}

// Receives until the worker has released its event sender.
inline std::vector<std::string> events_until_end(EventReceiver& events) {
  std::vector<std::string> out;
  while (auto event = events.receive()) out.push_back(event_text(*event));
  return out;
}

// What the scripted handlers saw, shared between the test and the worker thread.
struct Script {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> ran;  // describe_job of every job run, "step" for a search step
  std::vector<std::chrono::steady_clock::time_point> ran_at;
  int hold_at = -1;              // index into `ran` of the entry to hold until released
  bool holding = false;
  bool released = false;
  int shutdowns = 0;
  bool throw_on_run = false;
  int search_pages = 0;  // pages a search job runs for
  // Chores the quiet hook does in turn, then none; each call is recorded as "quiet <chore>".
  std::vector<Chore> quiet_chores;
  bool watch_quiet = false;

  void wait_ran(std::size_t entries) {
    std::unique_lock<std::mutex> guard(mutex);
    changed.wait(guard, [&] { return ran.size() >= entries; });
  }
  void wait_holding() {
    std::unique_lock<std::mutex> guard(mutex);
    changed.wait(guard, [this] { return holding; });
  }
  void release() {
    std::lock_guard<std::mutex> guard(mutex);
    released = true;
    changed.notify_all();
  }
  std::vector<std::string> snapshot() {
    std::lock_guard<std::mutex> guard(mutex);
    return ran;
  }
};

// Answers every job with one event (a thumbnail failure naming the job's page for
// thumbnails, document-closed otherwise); a lost answer ends the worker.
class ScriptedHandlers final : public JobHandlers {
 public:
  explicit ScriptedHandlers(std::shared_ptr<Script> script) : script_(std::move(script)) {}

  bool run_job(PdfJob job, EventSink& events) override {
    record(describe_job(job));
    if (script_->throw_on_run) throw std::runtime_error("handler fault");
    if (auto* search = std::get_if<job::Search>(&job)) {
      search_left_ = script_->search_pages;
      search_generation_ = search->generation;
    }
    if (auto* thumb = std::get_if<job::Thumbnail>(&job)) {
      return events.send(event::ThumbnailFailed{"scripted", thumb->generation, thumb->page});
    }
    return events.send(event::DocumentClosed{job_generation(job).value_or(0)});
  }
  bool search_runnable() const override { return search_left_ > 0; }
  bool search_step(EventSink& events) override {
    record("step");
    --search_left_;
    return events.send(event::SearchHits{{}, search_generation_, 0, search_left_ == 0});
  }
  // Recorded only where a search step follows; the idle ones come at racy moments.
  Chore nothing_waits() override {
    if (search_runnable()) record("nothing waits");
    return Chore::None;
  }
  Chore quiet() override {
    if (!script_->watch_quiet) return Chore::None;
    const Chore chore = next_quiet_ < script_->quiet_chores.size() ? script_->quiet_chores[next_quiet_++] : Chore::None;
    record(std::string("quiet ") + (chore == Chore::FreshLoad ? "fresh-load" : chore == Chore::Trim ? "trim" : "none"));
    return chore;
  }
  void shutdown() override {
    std::lock_guard<std::mutex> guard(script_->mutex);
    ++script_->shutdowns;
  }

 private:
  void record(std::string entry) {
    std::unique_lock<std::mutex> guard(script_->mutex);
    script_->ran.push_back(std::move(entry));
    script_->ran_at.push_back(std::chrono::steady_clock::now());
    script_->changed.notify_all();
    if (static_cast<int>(script_->ran.size()) - 1 == script_->hold_at) {
      script_->holding = true;
      script_->changed.notify_all();
      script_->changed.wait(guard, [this] { return script_->released; });
    }
  }

  std::shared_ptr<Script> script_;
  std::size_t next_quiet_ = 0;
  int search_left_ = 0;
  uint64_t search_generation_ = 0;
};

}  // namespace pagix::pdf::testing
