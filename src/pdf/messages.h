#pragma once
// Messages between the UI thread and the PDF worker. Each message owns its payload and
// is moved across the channels; nothing else is shared between the two threads.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "pdf/pixel_buffer.h"

namespace pagix::pdf {

struct PageSize {
  uint32_t page = 0;
  float width = 0;   // points, unrotated page
  float height = 0;  // points, unrotated page
};

// One character's text and its box in unit coordinates (0..1) of the rendered bitmap,
// top-left origin.
struct CharBox {
  std::string text;  // UTF-8
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
};

struct UnitRect {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
};

struct SearchHit {
  std::vector<UnitRect> rects;
  uint32_t page = 0;
};

struct RenderedPage {
  PixelBuffer pixels;  // RGBA, rows top to bottom, width * height * 4 bytes
  std::vector<CharBox> chars;
  uint32_t width = 0;
  uint32_t height = 0;
};

namespace job {
struct Open {
  std::string path;
  std::optional<std::string> password;  // never printed or kept beyond the job
  uint64_t generation = 0;
  // The password's SASLprep form when it differs from the typed text: tried once more
  // when the typed form is refused (AES-256 documents expect it). Handled like `password`.
  std::optional<std::string> prepared_password = std::nullopt;
};
struct PageSizes {
  std::vector<uint32_t> pages;
  uint64_t generation = 0;
  uint64_t request_id = 0;
};
struct RenderPage {
  uint64_t generation = 0;
  uint64_t layout_serial = 0;
  int32_t page = 0;
  uint32_t width = 0;
  uint16_t rotation = 0;
};
struct Thumbnail {
  uint64_t generation = 0;
  int32_t page = 0;
  uint32_t size = 0;
};
struct Search {
  std::string query;
  uint64_t generation = 0;
  uint64_t search_id = 0;
};
struct CloseDocument {
  uint64_t generation = 0;
};
struct Shutdown {};
}  // namespace job

using PdfJob = std::variant<job::Open, job::PageSizes, job::RenderPage, job::Thumbnail, job::Search,
                            job::CloseDocument, job::Shutdown>;

// Why a job on the open document failed, carried beside the text that tells it: the controller
// acts on the cause, the user reads the text.
enum class FailureCause : uint8_t {
  Engine,          // the engine could not do what was asked; the text says what
  ObjectTooLarge,  // an object too large to read was refused
  Stopped,         // the work was stopped: made moot, or past its bound
  FileShrank,      // the file ended before its length
  ReadFailed,      // the file gave an input/output error
  NotReloaded,     // after work that could not read the file whole, the document could not be loaded afresh
  FileChanged,     // the file is no longer the one that was opened
};

namespace event {
struct Opened {
  std::string title;
  uint64_t generation = 0;
  int32_t page_count = 0;
  float first_page_width = 0;
  float first_page_height = 0;
};
struct PasswordRequired {
  uint64_t generation = 0;
};
struct PageSizes {
  std::vector<PageSize> sizes;
  uint64_t generation = 0;
  uint64_t request_id = 0;
};
struct PageImage {
  uint64_t generation = 0;
  uint64_t layout_serial = 0;
  int32_t page = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  PixelBuffer pixels;
  std::vector<CharBox> chars;
};
struct Thumbnail {
  uint64_t generation = 0;
  int32_t page = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  PixelBuffer pixels;
};
struct SearchHits {
  std::vector<SearchHit> hits;
  uint64_t generation = 0;
  uint64_t search_id = 0;
  bool finished = false;
};
struct RenderFailed {
  std::string message;
  uint64_t generation = 0;
  uint64_t layout_serial = 0;
  int32_t page = 0;
  FailureCause cause = FailureCause::Engine;
};
struct ThumbnailFailed {
  std::string message;
  uint64_t generation = 0;
  int32_t page = 0;
  FailureCause cause = FailureCause::Engine;
};
struct SearchFailed {
  std::string message;
  uint64_t generation = 0;
  uint64_t search_id = 0;
  FailureCause cause = FailureCause::Engine;
};
struct PageSizesFailed {
  std::string message;
  uint64_t generation = 0;
  uint64_t request_id = 0;
  FailureCause cause = FailureCause::Engine;
};
struct OpenFailed {
  std::string message;
  uint64_t generation = 0;
};
struct DocumentClosed {
  uint64_t generation = 0;
};
}  // namespace event

using WorkerEvent =
    std::variant<event::Opened, event::PasswordRequired, event::PageSizes, event::PageImage, event::Thumbnail,
                 event::SearchHits, event::RenderFailed, event::ThumbnailFailed, event::SearchFailed,
                 event::PageSizesFailed, event::OpenFailed, event::DocumentClosed>;

// The failure text of any job on a document whose file has changed since it was opened, in
// place of the job's own (FailureCause::FileChanged): the controller tells it once and stops
// calling the view healthy.
inline constexpr const char* MSG_FILE_CHANGED = "문서 파일이 열린 뒤에 바뀌었습니다. 파일을 다시 여세요.";

// Generation a job concerns; Shutdown has none.
std::optional<uint64_t> job_generation(const PdfJob& job);

// One-line description for diagnostics and test failure output; the password is never shown.
std::string describe_job(const PdfJob& job);
std::string describe_event(const WorkerEvent& event);
// The event's kind, e.g. "PageImage".
const char* event_kind_name(const WorkerEvent& event);

}  // namespace pagix::pdf
