#include "pdf/document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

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

// Why a document that must be loaded afresh is not: for the "{}" of a job's failure text.
constexpr const char* MSG_NOT_RELOADED = "문서를 다시 불러오지 못했습니다";
constexpr const char* MSG_PROTECTED_NOT_RELOADED = "암호로 보호된 문서는 다시 불러올 수 없습니다. 파일을 다시 여세요";

// The canonical path, or the errno of why there is none; realpath allocates so that no fixed
// buffer limits it.
std::variant<std::string, int> canonical_path(const std::string& path) {
  if (path.empty()) return ENOENT;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return errno;
  std::string out(resolved);
  std::free(resolved);
  return out;
}

// A path that names nothing reads as such; any other reason is told after it.
std::string unresolved_text(int error) {
  if (error == ENOENT || error == ENOTDIR) return MSG_FILE_NOT_FOUND;
  return std::string(MSG_FILE_NOT_FOUND) + " " + io_error_text(error);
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

DocumentFile::DocumentFile(int fd, uint64_t length, int64_t modified_ns, SupersedingJobProbe probe)
    : fd_(fd),
      length_(length),
      modified_ns_(modified_ns),
      gate_(length, std::move(probe), [this](uint64_t from, uint64_t to) { return read_on_ends(from, to); }) {}

// Files of FILE_LENGTH_LIMIT or more never get here, so the record's length is exact
// whatever the width of unsigned long.
FileLoad::FileLoad(DocumentFile& file) : file_(file) {
  access_.m_FileLen = static_cast<unsigned long>(file.length());
  access_.m_GetBlock = &FileLoad::read_block;
  access_.m_Param = this;
  avail_.record.version = 1;
  avail_.record.IsDataAvail = &FileLoad::is_data_avail;
  avail_.owner = this;
}

void FileLoad::describe_padded() {
  padding_ = 1;
  access_.m_FileLen = static_cast<unsigned long>(file_.length() + padding_);
}

DocumentFile::~DocumentFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Looks through the file itself, in blocks far larger than the parser's refills; the engine
// would read the same bytes 512 at a time. The engine reads on until it has seen both words (it
// looks for each, and reads a stream that lacks its `endobj` up to the file's end). The look
// ahead reads at the speed of the disk, up to 1 GiB: a job that makes the work moot is looked
// for at every block. Holes that the file system tells of are skipped: they read as zeros, which
// hold no word (a sparse file, as a download often is, would cost the time of reading the whole
// hole). A read that fails tells of its error and leaves where the reading ends unknown.
ReadOnEnd DocumentFile::read_on_ends(uint64_t from, uint64_t to) const {
  if (to >= length_) return {ReadOnEnd::Within};
  constexpr size_t kBlock = size_t{1} << 20;
  constexpr size_t kKept = sizeof("endstream") - 2;  // a word cut by a block's end is found in the next
  std::vector<char> buffer(kBlock + kKept);
  size_t kept = 0;
  bool stream_ended = false;
  bool object_ended = false;
  for (uint64_t at = from; at < to;) {
    if (gate_.moot()) return {ReadOnEnd::GaveWay};
    // Where the file system cannot tell (or fails to), the bytes are read as they are.
    uint64_t data_end = to;
    if (const off_t data = ::lseek(fd_, static_cast<off_t>(at), SEEK_DATA); data >= 0) {
      if (static_cast<uint64_t>(data) > at) {
        at = static_cast<uint64_t>(data);
        kept = 0;  // zeros came between
        if (at >= to) return {ReadOnEnd::Past};
      }
      if (const off_t hole = ::lseek(fd_, static_cast<off_t>(at), SEEK_HOLE); hole > static_cast<off_t>(at)) {
        data_end = std::min(to, static_cast<uint64_t>(hole));
      }
    } else if (errno == ENXIO) {
      return {ReadOnEnd::Past};  // a hole up to the file's end, which lies past `to`
    }
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kBlock, data_end - at));
    const ssize_t got = ::pread(fd_, buffer.data() + kept, want, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {ReadOnEnd::ReadFailed, errno};
    if (got == 0) return {ReadOnEnd::ReadFailed, 0};  // the file ended early
    const std::string_view seen(buffer.data(), kept + static_cast<size_t>(got));
    stream_ended = stream_ended || seen.find("endstream") != std::string_view::npos;
    object_ended = object_ended || seen.find("endobj") != std::string_view::npos;
    if (stream_ended && object_ended) return {ReadOnEnd::Within};
    kept = std::min(kKept, seen.size());
    std::memmove(buffer.data(), buffer.data() + seen.size() - kept, kept);
    at += static_cast<uint64_t>(got);
  }
  return {ReadOnEnd::Past};
}

bool DocumentFile::unchanged() const {
  struct stat now {};
  return ::fstat(fd_, &now) == 0 && static_cast<uint64_t>(now.st_size) == length_ && modified_ns(now) == modified_ns_;
}

pdfium::FPDF_BOOL FileLoad::is_data_avail(pdfium::FX_FILEAVAIL* record, size_t offset, size_t size) {
  if (record == nullptr) return 0;
  FileLoad* self = reinterpret_cast<AvailRecord*>(record)->owner;
  const uint64_t length = self->file_.length();
  uint64_t first = offset;
  uint64_t count = size;
  // The padding is no part of the file: the gate is asked about the file's share of the range
  // (an empty range at its end when that is all), so that a stop still holds there.
  if (self->padding_ > 0 && first <= length + self->padding_ && count <= length + self->padding_ - first) {
    first = std::min(first, length);
    count = std::min<uint64_t>(count, length - first);
  }
  ReadGate& gate = self->file_.gate();
  if (!gate.admit(first, count)) return 0;
  if (gate.grants_whole_file(first, count)) self->whole_file_granted_ = true;
  return 1;
}

// The engine has checked the range before it reads, and it aborts when a stream's copy fails:
// a block it was granted is always delivered whole. When the file cannot give it (an I/O error, a
// file that shrank), zeros stand in for the rest and the gate records why, so that the work
// answers as failed. A load granted the whole file asks nothing more: its reads are where it is
// stopped, and the one read the gate refuses there (a stopped scan's next step) gives nothing.
// Once the work is stopped, stand-in bytes give every read: nothing parsed from them is shown,
// and a newer open or a close waits on no read of this file.
int FileLoad::read_block(void* param, unsigned long position, unsigned char* buffer, unsigned long size) {
  auto* self = static_cast<FileLoad*>(param);
  if (self == nullptr || buffer == nullptr) return 0;
  if (size == 0) return 1;
  const uint64_t length = self->file_.length();
  const uint64_t extent = length + self->padding_;
  if (position > extent || size > extent - position) return 0;
  ReadGate& gate = self->file_.gate();
  if (self->whole_file_granted_ && !gate.read_unasked(position, size, self->last_read_)) return 0;
  const int given = size > static_cast<unsigned long>(INT_MAX) ? INT_MAX : static_cast<int>(size);
  if (gate.stopped()) {
    fill_stopped_read(buffer, size);
    return given;
  }
  // What the engine is told of past the file's end reads as line ends.
  const uint64_t in_file = position < length ? std::min<uint64_t>(size, length - position) : 0;
  std::memset(buffer + in_file, '\n', size - in_file);
  self->file_.read_whole(position, buffer, in_file);
  gate.count_read(size);
  return given;
}

namespace {

// Reads until `size` bytes have come, retrying short and interrupted reads. Returns how many
// came; when fewer, `error` holds the failed read's errno, or 0 when the file ended first.
uint64_t read_fully(int fd, void* buffer, uint64_t size, uint64_t position, int& error) {
  uint64_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, static_cast<char*>(buffer) + done, size - done, static_cast<off_t>(position + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      error = got < 0 ? errno : 0;
      break;
    }
    done += static_cast<uint64_t>(got);
  }
  return done;
}

}  // namespace

void DocumentFile::read_whole(uint64_t position, unsigned char* buffer, uint64_t size) {
  int error = 0;
  const uint64_t done = read_fully(fd_, buffer, size, position, error);
  if (done < size) {
    gate_.read_failed(error);
    std::memset(buffer + done, 0, size - done);
  }
}

bool load_usable(ReadVerdict verdict) {
  return verdict == ReadVerdict::Whole || verdict == ReadVerdict::RangeTooLarge;
}

namespace {

OpenRefused refusal(const ReadGate& gate) {
  return OpenRefused{open_refusal_text(*read_failure(gate.verdict(), gate.read_error()))};
}

// What the engine made of a file it could not read as it asked is not the document.
std::optional<OpenRefused> unread_file(const ReadGate& gate) {
  if (load_usable(gate.verdict())) return std::nullopt;
  return refusal(gate);
}

// An open that fails where the gate refused an object for its size fails for that reason: the
// engine itself only tells of a broken file, or of a security handler when the refusal comes
// in its repair.
std::optional<OpenRefused> refused_object(const ReadGate& gate) {
  if (gate.verdict() != ReadVerdict::RangeTooLarge) return std::nullopt;
  return refusal(gate);
}

// The engine's load of the file, the questions it asks answered by the gate, through records of
// its own.
LoadedDocument load_document_asked(DocumentFile& file, const char* password, LoadKind kind) {
  LoadedDocument loaded;
  loaded.load = std::make_unique<FileLoad>(file);
  FileLoad& load = *loaded.load;
  loaded.avail = AvailHandle(engine_call<&pdfium::Api::FPDFAvail_Create>(load.avail(), load.access()));
  if (!loaded.avail) return loaded;
  // Through this interface the engine parses a linearized file from its first page's
  // cross-reference section and finds later pages through the main one, which it takes as it is
  // when it is there: a damaged main section loses every page but the first (LoadKind tells when
  // it rebuilds). Told another length, it parses the file as its plain load does, repair
  // included, for every page.
  if (engine_call<&pdfium::Api::FPDFAvail_IsLinearized>(loaded.avail.get()) == pdfium::PDF_LINEARIZED) {
    file.set_linearized();
    if (kind == LoadKind::Plain) {
      loaded.avail.reset();
      load.describe_padded();
      loaded.avail = AvailHandle(engine_call<&pdfium::Api::FPDFAvail_Create>(load.avail(), load.access()));
      if (!loaded.avail) return loaded;
    } else {
      loaded.linearized_load = true;
    }
  } else if (kind == LoadKind::Linearized) {
    return loaded;  // the engine no longer takes the file as linearized
  }
  loaded.document = DocumentHandle(engine_call<&pdfium::Api::FPDFAvail_GetDocument>(loaded.avail.get(), password));
  return loaded;
}

// One load as a piece of work of its own. The availability record is kept with the document:
// the engine reads through it for as long as the document is open.
LoadedDocument load_document(DocumentFile& file, const char* password, LoadKind kind = LoadKind::Plain) {
  file.gate().restart();
  return load_document_asked(file, password, kind);
}

struct FirstPage {
  int32_t page_count = 0;
  float width = 0;
  float height = 0;
};

// The page count and the first page's size, still part of the load's work; or why the document
// cannot be shown.
std::variant<FirstPage, OpenRefused> read_first_page(OpenDocument& open, const ReadGate& gate) {
  FirstPage first;
  first.page_count = open.page_count();
  if (auto refused = unread_file(gate)) return std::move(*refused);
  if (first.page_count <= 0) return refused_object(gate).value_or(OpenRefused{MSG_NO_PAGES});
  {
    PageHandle page = open.load_page(0);
    if (page) {  // else the size stays 0: refused below
      first.width = engine_call<&pdfium::Api::FPDF_GetPageWidthF>(page.get());
      first.height = engine_call<&pdfium::Api::FPDF_GetPageHeightF>(page.get());
    }
  }
  if (auto refused = unread_file(gate)) return std::move(*refused);
  if (!positive_finite(first.width) || !positive_finite(first.height)) {
    return refused_object(gate).value_or(OpenRefused{MSG_FIRST_PAGE_SIZE});
  }
  return first;
}

// How a load that gave no document is answered.
OpenOutcome load_refusal(const ReadGate& gate, unsigned long error) {
  if (auto refused = refused_object(gate)) return std::move(*refused);
  if (error < 1 || error > 6) error = pdfium::FPDF_ERR_UNKNOWN;
  switch (error) {
    case pdfium::FPDF_ERR_PASSWORD: return OpenNeedsPassword{};
    case pdfium::FPDF_ERR_FORMAT: return OpenRefused{MSG_FORMAT_ERROR};
    case pdfium::FPDF_ERR_SECURITY: return OpenRefused{MSG_SECURITY_ERROR};
    default: return OpenRefused{std::string(MSG_CANNOT_OPEN) + engine_error_text(error)};
  }
}

OpenOutcome open_succeeded(std::unique_ptr<OpenDocument> open, std::string_view path, const FirstPage& first) {
  open->answered();
  return OpenSucceeded{std::move(open), document_title(path), first.page_count, first.width, first.height};
}

}  // namespace

namespace {

// The page count a load tells, 0 when it tells none.
int32_t page_count_of(pdfium::FPDF_DOCUMENT document) {
  return std::max(0, engine_call<&pdfium::Api::FPDF_GetPageCount>(document));
}

}  // namespace

DocumentLoad::DocumentLoad(LoadedDocument loaded_document) : loaded(std::move(loaded_document)) {
  page_count = page_count_of(loaded.document.get());
  auto info = std::make_unique<pdfium::FPDF_FORMFILLINFO>();
  std::memset(info.get(), 0, sizeof(*info));
  info->version = 2;
  FormHandle environment(engine_call<&pdfium::Api::FPDFDOC_InitFormFillEnvironment>(loaded.document.get(), info.get()));
  if (!environment) return;
  if (engine_call<&pdfium::Api::FPDF_GetFormType>(loaded.document.get()) == 0) return;  // exits, then frees the record
  form_info = std::move(info);
  form = std::move(environment);
}

namespace {

PageHandle load_page_of(DocumentLoad& load, ReadGate& gate, int index) {
  if (index >= load.page_count) return {};
  // Once the engine was granted the whole file it has rebuilt the cross-reference from it, and
  // the check would rebuild it again from a scan of the whole file for every page.
  if (load.loaded.linearized_load && !load.loaded.load->whole_file_granted()) {
    // Its answer does not matter: every range is there unless the work was stopped or an
    // object refused, which the gate's verdict tells.
    pdfium::FX_DOWNLOADHINTS hints{1, [](pdfium::FX_DOWNLOADHINTS*, size_t, size_t) {}};
    gate.expect_whole_file(true);
    engine_call<&pdfium::Api::FPDFAvail_IsPageAvail>(load.loaded.avail.get(), index, &hints);
    gate.expect_whole_file(false);
  }
  return PageHandle(engine_call<&pdfium::Api::FPDF_LoadPage>(load.loaded.document.get(), index));
}

}  // namespace

OpenDocument::OpenDocument(std::unique_ptr<DocumentFile> file, LoadedDocument loaded, bool reloadable)
    : file_(std::move(file)), primary_(std::make_unique<DocumentLoad>(std::move(loaded))), reloadable_(reloadable) {
  page_count_ = primary_->page_count;
  page_sources_.assign(static_cast<size_t>(page_count_), PageSource::Unknown);
}

PageHandle OpenDocument::load_page(int index, pdfium::FPDF_FORMHANDLE* form) {
  if (form != nullptr) *form = nullptr;
  if (index < 0 || index >= page_count_) return {};
  PageSource& source = page_sources_[static_cast<size_t>(index)];
  ReadGate& gate = file_->gate();
  DocumentLoad* from = nullptr;
  PageHandle page;
  if (source != PageSource::Other) {
    page = load_page_of(*primary_, gate, index);
    if (page) {
      source = PageSource::InUse;
      from = primary_.get();
    } else if (source == PageSource::InUse || !load_usable(gate.verdict())) {
      // A page once given by the load in use stays with it; a stopped or failed reading says
      // nothing of the other load.
      return {};
    }
  }
  if (!page) {
    DocumentLoad* other = other_load();
    if (other == nullptr) return {};
    page = load_page_of(*other, gate, index);
    if (!page) return {};
    source = PageSource::Other;
    from = other;
  }
  if (form != nullptr) *form = from->form.get();
  return page;
}

DocumentLoad* OpenDocument::other_load() {
  if (other_ || no_other_load_ || !answered_) return other_.get();
  // Only a document that needs no secret can be loaded again later; a damaged linearized file
  // opened with a password keeps the other load it opened with.
  if (!reloadable_ || !file_->padded_reads()) return nullptr;
  // Nothing is loaded from a file that changed since the open; the job tells of the change.
  if (!file_->unchanged()) return nullptr;
  // Part of the piece of work that needs it: asked through the same watch, so that a stop holds.
  const LoadKind kind = primary_->kind() == LoadKind::Plain ? LoadKind::Linearized : LoadKind::Plain;
  LoadedDocument loaded = load_document_asked(*file_, "", kind);
  // A load that could not read the file whole goes; a later piece of work tries again.
  if (!load_usable(file_->gate().verdict())) return nullptr;
  if (!loaded.document) {
    no_other_load_ = true;
    return nullptr;
  }
  other_ = std::make_unique<DocumentLoad>(std::move(loaded));
  return other_.get();
}

bool OpenDocument::take_linearized_load(const char* password) {
  if (primary_->loaded.linearized_load || !file_->padded_reads()) return false;
  LoadedDocument linearized = load_document(*file_, password, LoadKind::Linearized);
  if (!linearized.document || !load_usable(file_->gate().verdict())) return false;
  other_ = std::move(primary_);
  primary_ = std::make_unique<DocumentLoad>(std::move(linearized));
  page_count_ = std::max(primary_->page_count, other_->page_count);
  page_sources_.assign(static_cast<size_t>(page_count_), PageSource::Unknown);
  return true;
}

void OpenDocument::mark_stale_after_unread_work() {
  if (!load_usable(file_->gate().verdict())) stale_ = true;
}

void OpenDocument::start_work() {
  mark_stale_after_unread_work();
  file_->gate().restart();
}

std::optional<ReadFailure> OpenDocument::changed_file() const {
  if (file_->unchanged()) return std::nullopt;
  return ReadFailure{FailureCause::FileChanged, MSG_FILE_CHANGED};
}

std::optional<ReadFailure> OpenDocument::reading_failure() const {
  if (auto changed = changed_file()) return changed;
  return read_failure(file_->gate().verdict(), file_->gate().read_error());
}

std::optional<ReadFailure> OpenDocument::reload() {
  // The work before this fresh load may have left the engine's objects unread; the fresh load
  // restarts the gate, so the mark is taken now and kept unless the fresh load completes.
  mark_stale_after_unread_work();
  // The file first: a changed file is told as such on every try, whatever else keeps the
  // document from a fresh load.
  if (auto changed = changed_file()) {
    reloadable_ = false;
    return changed;
  }
  if (!reloadable_) {
    return ReadFailure{FailureCause::NotReloaded, reload_failed_ ? MSG_NOT_RELOADED : MSG_PROTECTED_NOT_RELOADED};
  }
  ReadGate& gate = file_->gate();
  LoadedDocument fresh = load_document(*file_, "", primary_->kind());
  if (!load_usable(gate.verdict())) {
    // What went wrong went wrong in the fresh load, which goes: the document in place is as
    // it was (stale or not), and the next piece of work must not count the fresh load's
    // reading against it.
    std::optional<ReadFailure> failure = read_failure(gate.verdict(), gate.read_error());
    fresh = {};
    gate.restart();
    return failure;
  }
  if (!fresh.document || page_count_of(fresh.document.get()) != primary_->page_count) {
    reloadable_ = false;
    reload_failed_ = true;
    return ReadFailure{FailureCause::NotReloaded, MSG_NOT_RELOADED};
  }
  // The loads in place go before the fresh one is set up; which load gives each page stays.
  other_.reset();
  no_other_load_ = false;
  primary_.reset();
  primary_ = std::make_unique<DocumentLoad>(std::move(fresh));
  stale_ = false;
  return std::nullopt;
}

namespace {

// The descriptor of a checked file, with what the open takes from it.
struct CheckedFile {
  int fd = -1;
  uint64_t length = 0;
  int64_t modified_ns = 0;
};

// Opens `path` for the engine, or says why it cannot be.
std::variant<CheckedFile, OpenRefused> open_checked_file(const std::string& path) {
  const std::variant<std::string, int> canonical = canonical_path(path);
  if (const int* error = std::get_if<int>(&canonical)) return OpenRefused{unresolved_text(*error)};
  const std::string& resolved = std::get<std::string>(canonical);

  struct stat checked {};
  if (::stat(resolved.c_str(), &checked) != 0) return OpenRefused{MSG_FILE_INFO};
  if (!usable_file(checked)) return OpenRefused{MSG_NOT_REGULAR_FILE};
  if (!has_pdf_extension(resolved)) return OpenRefused{MSG_PDF_ONLY};

  // Non-blocking so that a name swapped for a FIFO since the check cannot hang the worker;
  // the descriptor itself is checked again below.
  const int fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return OpenRefused{std::string(MSG_CANNOT_OPEN) + io_error_text(errno)};
  const auto refuse = [fd](OpenRefused refused) {
    ::close(fd);
    return refused;
  };
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) return refuse({std::string(MSG_CANNOT_OPEN) + io_error_text(errno)});
  if (!usable_file(opened)) return refuse({MSG_NOT_REGULAR_FILE});
  if (opened.st_dev != checked.st_dev || opened.st_ino != checked.st_ino) return refuse({MSG_FILE_NOT_FOUND});
  const uint64_t length = static_cast<uint64_t>(opened.st_size);
  // Such a file cannot be described to the engine everywhere (its record's length is an
  // unsigned long, 32 bits on Windows), and the repair pass over a large hole reads for many
  // minutes: refused before the engine reads anything.
  if (length >= FILE_LENGTH_LIMIT) return refuse({std::string(MSG_CANNOT_OPEN) + MSG_FILE_TOO_LARGE});
  return CheckedFile{fd, length, modified_ns(opened)};
}

// The answer of an open that took the engine's linearized load where the plain load gave no
// first page: `open` holds the linearized load (null when that gave no document). A stopped load
// is answered as such; one that read all it asked for but gives no first page leaves the plain
// load's answer.
OpenOutcome linearized_load_answer(std::unique_ptr<OpenDocument> open, std::string_view path, const ReadGate& gate,
                                   OpenOutcome plain_answer) {
  if (auto stopped = unread_file(gate)) return std::move(*stopped);
  if (!open) return plain_answer;
  std::variant<FirstPage, OpenRefused> first = read_first_page(*open, gate);
  if (auto* page = std::get_if<FirstPage>(&first)) return open_succeeded(std::move(open), path, *page);
  if (!load_usable(gate.verdict())) return std::move(std::get<OpenRefused>(first));
  return plain_answer;
}

}  // namespace

OpenOutcome open_document(const std::string& path, const std::optional<std::string>& password,
                          const std::optional<std::string>& prepared_password, SupersedingJobProbe probe) {
  std::variant<CheckedFile, OpenRefused> checked = open_checked_file(path);
  if (auto* refused = std::get_if<OpenRefused>(&checked)) return std::move(*refused);
  const CheckedFile& opened = std::get<CheckedFile>(checked);
  auto file = std::make_unique<DocumentFile>(opened.fd, opened.length, opened.modified_ns, std::move(probe));
  // The engine takes a NUL-terminated password; one holding a NUL cannot be the right one.
  if (password && password->find('\0') != std::string::npos) return OpenNeedsPassword{};

  const ReadGate& gate = file->gate();
  const char* used_password = password ? password->c_str() : "";
  LoadedDocument loaded = load_document(*file, used_password);
  unsigned long error = loaded.document ? 0 : engine_call<&pdfium::Api::FPDF_GetLastError>();
  // A refused password gets one more try in its prepared form, when that differs.
  if (!loaded.document && load_usable(gate.verdict()) && error == pdfium::FPDF_ERR_PASSWORD && password &&
      prepared_password && *prepared_password != *password && prepared_password->find('\0') == std::string::npos) {
    used_password = prepared_password->c_str();
    loaded = load_document(*file, used_password);
    error = loaded.document ? 0 : engine_call<&pdfium::Api::FPDF_GetLastError>();
  }
  if (auto refused = unread_file(gate)) return std::move(*refused);
  // Only a document that needed no password may be loaded again later: none is kept.
  const bool reloadable = !password || password->empty();
  if (!loaded.document) {
    OpenOutcome refused = load_refusal(gate, error);
    // A linearized file that the plain load cannot give at all, for a reason other than its
    // password: the engine's linearized load may, first page and all.
    if (!file->padded_reads() || error == pdfium::FPDF_ERR_PASSWORD || error == pdfium::FPDF_ERR_SECURITY) return refused;
    LoadedDocument linearized = load_document(*file, used_password, LoadKind::Linearized);
    std::unique_ptr<OpenDocument> open;
    if (linearized.document) open = std::make_unique<OpenDocument>(std::move(file), std::move(linearized), reloadable);
    return linearized_load_answer(std::move(open), path, gate, std::move(refused));
  }

  auto open = std::make_unique<OpenDocument>(std::move(file), std::move(loaded), reloadable);
  std::variant<FirstPage, OpenRefused> first = read_first_page(*open, gate);
  if (auto* page = std::get_if<FirstPage>(&first)) return open_succeeded(std::move(open), path, *page);
  if (!load_usable(gate.verdict())) return std::move(std::get<OpenRefused>(first));
  // The plain load of a linearized file may not find the first page through a damaged entry of
  // the first page's own cross-reference section, where the linearized load finds it; every
  // later page the linearized load finds through the main section.
  OpenOutcome plain_answer = std::move(std::get<OpenRefused>(first));
  if (!open->take_linearized_load(used_password)) return linearized_load_answer(nullptr, path, gate, std::move(plain_answer));
  return linearized_load_answer(std::move(open), path, gate, std::move(plain_answer));
}

}  // namespace pagix::pdf
