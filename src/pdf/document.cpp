#include "pdf/document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "pdf/io_error_text.h"
#include "pdf/text_codec.h"

namespace pagix::pdf {
namespace {

std::string_view last_component(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool positive_finite(float value) { return std::isfinite(value) && value > 0.0f; }

// The canonical path, or nothing; realpath allocates so that no fixed buffer limits it.
std::optional<std::string> canonical_path(const std::string& path) {
  if (path.empty()) return std::nullopt;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string out(resolved);
  std::free(resolved);
  return out;
}

bool usable_file(const struct stat& info) { return S_ISREG(info.st_mode) && info.st_size > 0; }

int64_t modified_ns(const struct stat& info) {
  return static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

}  // namespace

std::string default_document_title() { return "PDF 문서"; }

std::string document_title(std::string_view path) {
  const std::string_view name = last_component(path);
  if (name.empty() || name == "/" || name == "." || name == "..") return default_document_title();
  return lossy_utf8_to_string(name);
}

bool has_pdf_extension(std::string_view path) {
  const std::string_view name = last_component(path);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = name.substr(dot + 1);
  if (extension.size() != 3) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(extension[0]) == 'p' && lower(extension[1]) == 'd' && lower(extension[2]) == 'f';
}

std::string engine_error_text(unsigned long code) {
  const char* text = "알 수 없는 엔진 오류";
  switch (code) {
    case pdfium::FPDF_ERR_FILE: text = "파일을 찾을 수 없거나 열 수 없음"; break;
    case pdfium::FPDF_ERR_FORMAT: text = "PDF 형식이 아니거나 손상됨"; break;
    case pdfium::FPDF_ERR_PASSWORD: text = "암호가 필요하거나 올바르지 않음"; break;
    case pdfium::FPDF_ERR_SECURITY: text = "지원하지 않는 보안 방식"; break;
    case pdfium::FPDF_ERR_PAGE: text = "페이지를 찾을 수 없거나 내용 오류"; break;
    default: break;
  }
  return std::string(text) + " (PDFium 오류 " + std::to_string(code) + ")";
}

// Files of FILE_LENGTH_LIMIT or more never get here, so the record's length is exact
// whatever the width of unsigned long.
DocumentFile::DocumentFile(int fd, uint64_t length, int64_t modified_ns, SupersedingJobProbe probe)
    : fd_(fd), length_(length), modified_ns_(modified_ns), reads_(length, std::move(probe)) {
  access_.m_FileLen = static_cast<unsigned long>(length);
  access_.m_GetBlock = &DocumentFile::read_block;
  access_.m_Param = this;
}

DocumentFile::~DocumentFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool DocumentFile::unchanged() const {
  struct stat now {};
  return ::fstat(fd_, &now) == 0 && static_cast<uint64_t>(now.st_size) == length_ && modified_ns(now) == modified_ns_;
}

// The engine treats any non-zero answer as the whole block, so a short read must never
// be passed on as success: read until the block is complete or report failure.
int DocumentFile::read_block(void* param, unsigned long position, unsigned char* buffer, unsigned long size) {
  auto* self = static_cast<DocumentFile*>(param);
  if (self == nullptr || buffer == nullptr) return 0;
  if (size == 0) return 1;
  if (position > self->length_ || size > self->length_ - position) return 0;
  if (!self->reads_.admit(size)) return 0;
  unsigned long done = 0;
  while (done < size) {
    const ssize_t got = ::pread(self->fd_, buffer + done, size - done, static_cast<off_t>(position + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    if (got == 0) return 0;  // the file shrank under us
    done += static_cast<unsigned long>(got);
  }
  return size > static_cast<unsigned long>(INT_MAX) ? INT_MAX : static_cast<int>(size);
}

OpenDocument::OpenDocument(std::unique_ptr<DocumentFile> file, DocumentHandle document, bool reloadable)
    : file_(std::move(file)), document_(std::move(document)), reloadable_(reloadable) {
  start_form();
}

bool OpenDocument::reload() {
  if (!reloadable_ || !file_->unchanged()) return reloadable_ = false;
  file_->reads().restart();
  DocumentHandle fresh(engine_call<&pdfium::Api::FPDF_LoadCustomDocument>(file_->access(), ""));
  if (!fresh || file_->reads().tripped() || engine_call<&pdfium::Api::FPDF_GetPageCount>(fresh.get()) !=
                    engine_call<&pdfium::Api::FPDF_GetPageCount>(document_.get())) {
    return reloadable_ = false;
  }
  form_.reset();  // the form environment goes before its document
  form_info_.reset();
  document_ = std::move(fresh);
  start_form();
  return true;
}

void OpenDocument::start_form() {
  auto info = std::make_unique<pdfium::FPDF_FORMFILLINFO>();
  std::memset(info.get(), 0, sizeof(*info));
  info->version = 2;
  FormHandle form(engine_call<&pdfium::Api::FPDFDOC_InitFormFillEnvironment>(document_.get(), info.get()));
  if (!form) return;
  if (engine_call<&pdfium::Api::FPDF_GetFormType>(document_.get()) == 0) return;  // exits, then frees the record
  form_info_ = std::move(info);
  form_ = std::move(form);
}

OpenOutcome open_document(const std::string& path, const std::optional<std::string>& password,
                          const std::optional<std::string>& prepared_password, SupersedingJobProbe probe) {
  const std::optional<std::string> resolved = canonical_path(path);
  if (!resolved) return OpenRefused{MSG_FILE_NOT_FOUND};

  struct stat checked {};
  if (::stat(resolved->c_str(), &checked) != 0) return OpenRefused{MSG_FILE_INFO};
  if (!usable_file(checked)) return OpenRefused{MSG_NOT_REGULAR_FILE};
  if (!has_pdf_extension(*resolved)) return OpenRefused{MSG_PDF_ONLY};

  // Non-blocking so that a name swapped for a FIFO since the check cannot hang the worker;
  // the descriptor itself is checked again below.
  const int fd = ::open(resolved->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return OpenRefused{std::string(MSG_CANNOT_OPEN) + io_error_text(errno)};
  auto file_guard = [fd] { ::close(fd); };

  struct stat opened {};
  if (::fstat(fd, &opened) != 0) {
    const int error = errno;
    file_guard();
    return OpenRefused{std::string(MSG_CANNOT_OPEN) + io_error_text(error)};
  }
  if (!usable_file(opened)) {
    file_guard();
    return OpenRefused{MSG_NOT_REGULAR_FILE};
  }
  if (opened.st_dev != checked.st_dev || opened.st_ino != checked.st_ino) {
    file_guard();
    return OpenRefused{MSG_FILE_NOT_FOUND};
  }
  const uint64_t length = static_cast<uint64_t>(opened.st_size);
  // Such a file cannot be described to the engine everywhere (its record's length is an
  // unsigned long, 32 bits on Windows), and the repair pass over a large hole reads for many
  // minutes: refused before the engine reads anything.
  if (length >= FILE_LENGTH_LIMIT) {
    file_guard();
    return OpenRefused{std::string(MSG_CANNOT_OPEN) + MSG_FILE_TOO_LARGE};
  }
  // The engine takes a NUL-terminated password; one holding a NUL cannot be the right one.
  if (password && password->find('\0') != std::string::npos) {
    file_guard();
    return OpenNeedsPassword{};
  }

  auto file = std::make_unique<DocumentFile>(fd, length, modified_ns(opened), std::move(probe));
  // Each load call reads under a bound of its own.
  const auto load = [&file](const char* engine_password) {
    file->reads().restart();
    return DocumentHandle(engine_call<&pdfium::Api::FPDF_LoadCustomDocument>(file->access(), engine_password));
  };
  DocumentHandle document = load(password ? password->c_str() : "");
  unsigned long error = document ? 0 : engine_call<&pdfium::Api::FPDF_GetLastError>();
  // A refused password gets one more try in its prepared form, when that differs.
  if (!document && !file->reads().tripped() && error == pdfium::FPDF_ERR_PASSWORD && password &&
      prepared_password && *prepared_password != *password && prepared_password->find('\0') == std::string::npos) {
    document = load(prepared_password->c_str());
    error = document ? 0 : engine_call<&pdfium::Api::FPDF_GetLastError>();
  }
  // Whatever the engine made of a file it could not read to its end is not the document.
  if (file->reads().tripped()) return OpenRefused{MSG_FORMAT_ERROR};
  if (!document) {
    if (error < 1 || error > 6) error = pdfium::FPDF_ERR_UNKNOWN;
    switch (error) {
      case pdfium::FPDF_ERR_PASSWORD: return OpenNeedsPassword{};
      case pdfium::FPDF_ERR_FORMAT: return OpenRefused{MSG_FORMAT_ERROR};
      case pdfium::FPDF_ERR_SECURITY: return OpenRefused{MSG_SECURITY_ERROR};
      default: return OpenRefused{std::string(MSG_CANNOT_OPEN) + engine_error_text(error)};
    }
  }

  // Only a document that needed no password may be loaded again later: none is kept.
  const bool reloadable = !password || password->empty();
  // The page count and the first page still read under the load's bound.
  const ReadBound& reads = file->reads();
  auto open = std::make_unique<OpenDocument>(std::move(file), std::move(document), reloadable);
  const int page_count = engine_call<&pdfium::Api::FPDF_GetPageCount>(open->document());
  if (reads.tripped()) return OpenRefused{MSG_FORMAT_ERROR};
  if (page_count <= 0) return OpenRefused{MSG_NO_PAGES};

  float width = 0;
  float height = 0;
  {
    PageHandle page(engine_call<&pdfium::Api::FPDF_LoadPage>(open->document(), 0));
    if (page) {  // else the size stays 0: refused below
      width = engine_call<&pdfium::Api::FPDF_GetPageWidthF>(page.get());
      height = engine_call<&pdfium::Api::FPDF_GetPageHeightF>(page.get());
    }
  }
  if (reads.tripped()) return OpenRefused{MSG_FORMAT_ERROR};
  if (!positive_finite(width) || !positive_finite(height)) return OpenRefused{MSG_FIRST_PAGE_SIZE};

  return OpenSucceeded{std::move(open), document_title(path), page_count, width, height};
}

}  // namespace pagix::pdf
