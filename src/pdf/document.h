#pragma once
// Opening a document: the file checks, the file the engine reads through its block-read
// callback, and the open document with its optional form-fill environment.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pdf/engine_objects.h"
#include "pdf/read_gate.h"

namespace pagix::pdf {

inline constexpr const char* MSG_FILE_NOT_FOUND = "파일을 찾거나 읽을 수 없습니다.";
inline constexpr const char* MSG_FILE_INFO = "파일 정보를 읽을 수 없습니다.";
inline constexpr const char* MSG_NOT_REGULAR_FILE = "비어 있거나 일반 파일이 아닌 문서입니다.";
inline constexpr const char* MSG_PDF_ONLY = "현재 버전에서는 PDF 파일만 열 수 있습니다.";
inline constexpr const char* MSG_SECURITY_ERROR = "PDF 보안 설정 때문에 문서를 열 수 없습니다.";
inline constexpr const char* MSG_NO_PAGES = "페이지가 없는 PDF입니다.";
inline constexpr const char* MSG_FIRST_PAGE_SIZE = "PDF의 첫 페이지 크기를 읽을 수 없습니다.";
inline constexpr const char* MSG_FILE_TOO_LARGE = "4 GiB 이상인 파일은 열 수 없습니다.";

// Files from this size on are refused before the engine sees them.
inline constexpr uint64_t FILE_LENGTH_LIMIT = uint64_t{1} << 32;

std::string default_document_title();

// The title for a job path: its last component as given, or the default title.
std::string document_title(std::string_view path);

// The last component's extension is exactly "pdf" in any ASCII letter case.
bool has_pdf_extension(std::string_view path);

// Readable wording of an engine error code for the "{}" of a message.
std::string engine_error_text(unsigned long code);

class DocumentFile;

// The two records one engine load of the file reads through, the block reader and the
// data-availability gate, with what belongs to that load alone: the length it is told, and
// whether it was granted the whole file. The engine keeps pointers to both for as long as the
// load lives.
class FileLoad {
 public:
  explicit FileLoad(DocumentFile& file);
  FileLoad(const FileLoad&) = delete;
  FileLoad& operator=(const FileLoad&) = delete;

  pdfium::FPDF_FILEACCESS* access() { return &access_; }
  pdfium::FX_FILEAVAIL* avail() { return &avail_.record; }
  // From now on this load is told that the file is one byte longer, a line end, so that the
  // engine does not take the file as linearized (it does only when the linearization
  // dictionary's length equals the length it is told); its reads may reach that byte. Only for
  // an availability record made after this.
  void describe_padded();
  // The engine was granted the whole file for this load: it asks nothing more for it.
  bool whole_file_granted() const { return whole_file_granted_; }

 private:
  static int read_block(void* param, unsigned long position, unsigned char* buffer, unsigned long size);
  static pdfium::FPDF_BOOL is_data_avail(pdfium::FX_FILEAVAIL* record, size_t offset, size_t size);

  struct AvailRecord {
    pdfium::FX_FILEAVAIL record;  // first, so that the engine's pointer leads back here
    FileLoad* owner;
  };
  pdfium::FPDF_FILEACCESS access_{};
  AvailRecord avail_{};
  DocumentFile& file_;
  uint64_t padding_ = 0;  // bytes this load is told of past the file's end
  bool whole_file_granted_ = false;
  ReadPlace last_read_;  // where this load's parser steps next, once it was granted the whole file
};

// The opened file, which every load of it reads through.
class DocumentFile {
 public:
  // `modified_ns` is the file's modification time when it was checked; `probe` tells the
  // gate that a job waits which makes the running piece of work moot.
  DocumentFile(int fd, uint64_t length, int64_t modified_ns, SupersedingJobProbe probe = {});
  ~DocumentFile();
  DocumentFile(const DocumentFile&) = delete;
  DocumentFile& operator=(const DocumentFile&) = delete;

  uint64_t length() const { return length_; }
  // The engine took the file as linearized, so its plain load reads it padded.
  bool padded_reads() const { return linearized_; }
  void set_linearized() { linearized_ = true; }
  // The file still has the length and modification time it had when it was opened.
  bool unchanged() const;
  // What the engine may read, watched per piece of work.
  ReadGate& gate() { return gate_; }
  const ReadGate& gate() const { return gate_; }
  // Reads `size` bytes of the file at `position` whole: zeros stand in for what the file cannot
  // give, and the gate records why.
  void read_whole(uint64_t position, unsigned char* buffer, uint64_t size);

 private:
  // Whether the parser's reading on from `from` ends before `to` (the gate's look ahead).
  ReadOnEnd read_on_ends(uint64_t from, uint64_t to) const;

  int fd_ = -1;
  uint64_t length_ = 0;
  bool linearized_ = false;
  int64_t modified_ns_ = 0;
  ReadGate gate_;
};

// A document as the engine loaded it through the availability interface, which must outlive it,
// and the records that load reads the file through, which must outlive both.
struct LoadedDocument {
  std::unique_ptr<FileLoad> load;  // released last
  AvailHandle avail;               // released after the document
  DocumentHandle document;
  // This is the engine's linearized load: it finds a page past the first only once the
  // availability record has checked that page.
  bool linearized_load = false;

  LoadedDocument() = default;
  LoadedDocument(LoadedDocument&&) noexcept = default;
  // The document in place goes before its availability record, and that before its records, as
  // in the destructor.
  LoadedDocument& operator=(LoadedDocument&& other) noexcept {
    document.reset();
    avail.reset();
    load = std::move(other.load);
    avail = std::move(other.avail);
    document = std::move(other.document);
    linearized_load = other.linearized_load;
    return *this;
  }
};

// The engine's two ways to load a file: the plain load (of a linearized file too, described one
// byte longer), which repairs what it cannot parse, and the linearized load, which finds the
// first page through the first page's own cross-reference section and later pages through the
// main one. The linearized load rebuilds the cross-reference from a scan of the file when the
// first page's section does not load, its /Size disagrees or the catalog is missing, and when
// the first page's trailer leads to no main section (after asking for the whole file); a main
// section that is there but damaged it takes as it is.
enum class LoadKind { Plain, Linearized };

// What one piece of work read leaves a load usable: all of it, or all but an object refused
// for its size (the document then fails only where it needs that object).
bool load_usable(ReadVerdict verdict);

// One load of the file in use, with its own form-fill environment (its pages are drawn with it).
// Released form first, then its record, then the load.
struct DocumentLoad {
  LoadedDocument loaded;
  std::unique_ptr<pdfium::FPDF_FORMFILLINFO> form_info;
  FormHandle form;
  int32_t page_count = 0;  // as this load tells it

  explicit DocumentLoad(LoadedDocument loaded);
  DocumentLoad(const DocumentLoad&) = delete;
  DocumentLoad& operator=(const DocumentLoad&) = delete;
  ~DocumentLoad() {
    form.reset();
    form_info.reset();
  }
  LoadKind kind() const { return loaded.linearized_load ? LoadKind::Linearized : LoadKind::Plain; }
};

class OpenDocument {
 public:
  // `reloadable`: the document opened without a password, so it can be loaded again from its
  // file without keeping any secret.
  OpenDocument(std::unique_ptr<DocumentFile> file, LoadedDocument loaded, bool reloadable = false);
  OpenDocument(const OpenDocument&) = delete;
  OpenDocument& operator=(const OpenDocument&) = delete;

  // The load in use first: its document and form (null when it has no form).
  pdfium::FPDF_DOCUMENT document() const { return primary_->loaded.document.get(); }
  pdfium::FPDF_FORMHANDLE form() const { return primary_->form.get(); }
  // The most pages that either load of the file tells of.
  int32_t page_count() const { return page_count_; }
  // Loads page `index` (null when no load of the file can), from the load that gave it before:
  // what is drawn, searched and copied of one page comes from one load. A page the load in use
  // cannot give is asked of the file's other load, a damaged linearized file's. `form`, when
  // given, receives the form environment of the load the page came from.
  PageHandle load_page(int index, pdfium::FPDF_FORMHANDLE* form = nullptr);
  // The file is linearized and the document is its plain load, which could not give the first
  // page: the engine's linearized load comes in use in its place, with `password`, the plain
  // load staying beside it for the pages that only it gives. False, the document in place
  // staying alone, when that load gives no document or could not read the file whole.
  bool take_linearized_load(const char* password);
  // The open is answered with this document. Until then only the load in use is asked for a page
  // (the open takes the linearized load in place of a plain load that cannot give the first page);
  // from then on a page it cannot give is asked of the other load, made then if need be.
  void answered() { answered_ = true; }

  bool reloadable() const { return reloadable_; }
  // What keeps the piece of work's answer from standing: the file changed since the open (told
  // first, whatever the engine did), or the reading was not whole. Nothing when all is well.
  std::optional<ReadFailure> reading_failure() const;
  // Gives the next piece of engine work (one job) its own watch on what it reads. Work before it
  // that could not read the file whole (a failed or short read, a stop) leaves the document
  // stale: the engine keeps the objects it parsed from the bytes that stood in for the file (zeros
  // for a read cut short, the stopped work's stand-in bytes), and would show them as the page.
  void start_work();
  bool stale() const { return stale_; }
  // What the engine read for the piece of work so far.
  ReadVerdict work_verdict() const { return file_->gate().verdict(); }
  // Loads the document again from the same descriptor and puts it in place of the current one,
  // which lets go of everything the engine has parsed so far (the other load too: it is made
  // again when a page needs it). Returns what kept it from doing so, the current document
  // staying in place: it needed a password, the file changed, the fresh load could not read the
  // file whole (worth another try later), or it failed or differs in page count (after which the
  // document is no longer reloadable).
  std::optional<ReadFailure> reload();

 private:
  // Which load gave a page.
  enum class PageSource : uint8_t { Unknown, InUse, Other };
  // The file's other load, made now when there is none and one can be (no secret is kept for it).
  DocumentLoad* other_load();
  // The changed-file failure, when the file is no longer the one the document was loaded from.
  std::optional<ReadFailure> changed_file() const;
  // The work since the last start could not read the file whole: the document is stale.
  void mark_stale_after_unread_work();

  // Released bottom-up: the loads (each its form environment first), then the file.
  std::unique_ptr<DocumentFile> file_;
  std::unique_ptr<DocumentLoad> primary_;
  std::unique_ptr<DocumentLoad> other_;
  // No other load is to be had: it gave no document, or the file is not linearized.
  bool no_other_load_ = false;
  bool answered_ = false;
  int32_t page_count_ = 0;
  std::vector<PageSource> page_sources_;
  bool reloadable_ = false;
  // A fresh load failed or differed: the reason told from then on, in place of the password's.
  bool reload_failed_ = false;
  bool stale_ = false;
};

struct OpenSucceeded {
  std::unique_ptr<OpenDocument> document;
  std::string title;
  int32_t page_count = 0;
  float first_page_width = 0;
  float first_page_height = 0;
};
struct OpenNeedsPassword {};
struct OpenRefused {
  std::string message;
};
using OpenOutcome = std::variant<OpenSucceeded, OpenNeedsPassword, OpenRefused>;

// Checks and loads the file. The password is only passed to the engine; when the engine
// refuses it and a prepared form is given, that form is tried once on the same file. Each
// load is a piece of work of its own; one that was stopped is answered as a damaged file.
OpenOutcome open_document(const std::string& path, const std::optional<std::string>& password,
                          const std::optional<std::string>& prepared_password = std::nullopt,
                          SupersedingJobProbe probe = {});

}  // namespace pagix::pdf
