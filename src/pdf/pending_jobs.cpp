/*
 * Keeps the worker's waiting jobs in arrival order: push first drops each waiting job the incoming
 * one replaces, then appends it and trims the list back to JOB_QUEUE_CAPACITY, and take_next
 * removes the job of lowest priority value. A Shutdown job is dropped at push and never waits
 * here.
 */
#include "pdf/pending_jobs.h"

#include <algorithm>
#include <iterator>
#include <type_traits>

#include "pdf/channel.h"

namespace pagix::pdf {
namespace {

template <class T>
bool holds(const PdfJob& job) {
  return std::holds_alternative<T>(job);
}

bool same_generation(const PdfJob& a, uint64_t generation) { return job_generation(a) == generation; }

// Whether waiting job `old` gives way to `incoming`.
bool replaced_by(const PdfJob& old, const PdfJob& incoming) {
  return std::visit(
      [&old](const auto& in) -> bool {
        using T = std::decay_t<decltype(in)>;
        // An Open replaces every waiting job, earlier opens and closes included.
        if constexpr (std::is_same_v<T, job::Open>) {
          return true;
        } else if constexpr (std::is_same_v<T, job::Thumbnail>) {
          const auto* waiting = std::get_if<job::Thumbnail>(&old);
          // A thumbnail replaces only a waiting thumbnail of the same page and generation.
          return waiting != nullptr && waiting->generation == in.generation && waiting->page == in.page;
        } else if constexpr (std::is_same_v<T, job::PageSizes> || std::is_same_v<T, job::RenderPage> ||
                             std::is_same_v<T, job::Search>) {
          return holds<T>(old) && same_generation(old, in.generation);
        } else if constexpr (std::is_same_v<T, job::CloseDocument>) {
          // Opens and other closes stay: they change which document is current.
          const bool page_work = holds<job::PageSizes>(old) || holds<job::RenderPage>(old) ||
                                 holds<job::Thumbnail>(old) || holds<job::Search>(old);
          return page_work && same_generation(old, in.generation);
        } else {
          // Any other incoming kind replaces nothing.
          return false;
        }
      },
      incoming);
}

}  // namespace

int job_priority(const PdfJob& job) {
  return std::visit(
      [](const auto& j) -> int {
        using T = std::decay_t<decltype(j)>;
        if constexpr (std::is_same_v<T, job::Open> || std::is_same_v<T, job::CloseDocument>) return 0;
        if constexpr (std::is_same_v<T, job::PageSizes>) return 1;
        if constexpr (std::is_same_v<T, job::RenderPage>) return 2;
        if constexpr (std::is_same_v<T, job::Thumbnail>) return 3;
        if constexpr (std::is_same_v<T, job::Search>) return 4;
        return 5;
      },
      job);
}

void PendingJobs::push(PdfJob job) {
  // Dropped before the erase, so it replaces nothing either.
  if (holds<job::Shutdown>(job)) return;
  // Erasing before the append keeps the incoming job from being matched against itself.
  std::erase_if(jobs_, [&job](const PdfJob& old) { return replaced_by(old, job); });
  jobs_.push_back(std::move(job));
  trim();
}

void PendingJobs::trim() {
  while (jobs_.size() > JOB_QUEUE_CAPACITY) {
    // Thumbnails are cheap to ask for again; the newest one is the least looked-for.
    auto thumb = std::find_if(jobs_.rbegin(), jobs_.rend(), holds<job::Thumbnail>);
    if (thumb != jobs_.rend()) {
      // std::next(thumb).base() is the forward iterator to the same element the reverse iterator
      // points at.
      jobs_.erase(std::next(thumb).base());
      continue;
    }
    auto search = std::find_if(jobs_.begin(), jobs_.end(), holds<job::Search>);
    if (search != jobs_.end()) {
      jobs_.erase(search);
      continue;
    }
    jobs_.pop_front();
  }
}

std::optional<PdfJob> PendingJobs::take_next() {
  if (jobs_.empty()) return std::nullopt;
  auto best = jobs_.begin();
  for (auto it = jobs_.begin(); it != jobs_.end(); ++it) {
    // Strict less-than keeps the first, oldest job among equals: for [Search, Render, PageSizes,
    // Render], PageSizes is taken, and with two Renders left the earlier goes next.
    if (job_priority(*it) < job_priority(*best)) best = it;
  }
  PdfJob job = std::move(*best);
  jobs_.erase(best);
  return job;
}

}  // namespace pagix::pdf
