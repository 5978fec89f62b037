/*
 * Helpers over the job and event variants: the generation each job concerns, and one-line
 * descriptions for diagnostics. Each one visits the variant with a generic lambda and uses if
 * constexpr to pick the case. Password contents are never written out.
 */
#include "pdf/messages.h"

#include <iterator>
#include <sstream>
#include <type_traits>

namespace pagix::pdf {

std::optional<uint64_t> job_generation(const PdfJob& job) {
  return std::visit(
      [](const auto& j) -> std::optional<uint64_t> {
        // Shutdown is the only job without a generation, and every other alternative must have a
        // generation field for this to compile.
        if constexpr (std::is_same_v<std::decay_t<decltype(j)>, job::Shutdown>) {
          return std::nullopt;
        } else {
          return j.generation;
        }
      },
      job);
}

std::string describe_job(const PdfJob& job) {
  std::ostringstream out;
  std::visit(
      [&out](const auto& j) {
        using T = std::decay_t<decltype(j)>;
        if constexpr (std::is_same_v<T, job::Open>) {
          // Only whether a password is present is printed, never its text.
          out << "Open{path=" << j.path << ", password=" << (j.password ? "<redacted>" : "none")
              << ", generation=" << j.generation;
          if (j.prepared_password) out << ", prepared_password=<redacted>";
          out << "}";
        } else if constexpr (std::is_same_v<T, job::PageSizes>) {
          // Only the number of requested pages is printed, not the list itself.
          out << "PageSizes{pages=" << j.pages.size() << ", generation=" << j.generation
              << ", request_id=" << j.request_id << "}";
        } else if constexpr (std::is_same_v<T, job::RenderPage>) {
          out << "RenderPage{generation=" << j.generation << ", layout_serial=" << j.layout_serial
              << ", page=" << j.page << ", width=" << j.width << ", rotation=" << j.rotation << "}";
        } else if constexpr (std::is_same_v<T, job::Thumbnail>) {
          out << "Thumbnail{generation=" << j.generation << ", page=" << j.page << ", size=" << j.size << "}";
        } else if constexpr (std::is_same_v<T, job::Search>) {
          out << "Search{query=" << j.query << ", generation=" << j.generation << ", search_id=" << j.search_id
              << "}";
        } else if constexpr (std::is_same_v<T, job::CloseDocument>) {
          out << "CloseDocument{generation=" << j.generation << "}";
        } else {
          // The else branch is reached only by Shutdown, the one alternative left.
          out << "Shutdown{}";
        }
      },
      job);
  return out.str();
}

const char* event_kind_name(const WorkerEvent& event) {
  // The names must follow the order of WorkerEvent's alternatives, because index() selects the
  // name. The static_assert checks the count, not the order.
  static constexpr const char* names[] = {"Opened",       "PasswordRequired", "PageSizes",    "PageImage",
                                          "Thumbnail",    "SearchHits",       "RenderFailed", "ThumbnailFailed",
                                          "SearchFailed", "PageSizesFailed",  "OpenFailed",   "DocumentClosed"};
  static_assert(std::size(names) == std::variant_size_v<WorkerEvent>);
  return names[event.index()];
}

std::string describe_event(const WorkerEvent& event) {
  std::ostringstream out;
  out << event_kind_name(event);
  std::visit(
      [&out](const auto& e) {
        out << "{generation=" << e.generation;
        // Only the failure events have a message, so they print like "RenderFailed{generation=3,
        // message=...}". The others print their generation alone.
        if constexpr (requires { e.message; }) out << ", message=" << e.message;
        out << "}";
      },
      event);
  return out.str();
}

}  // namespace pagix::pdf
