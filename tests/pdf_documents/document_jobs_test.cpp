// The engine job handlers against the real PDFium library, on documents made here.
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QGuiApplication>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/view_texts.h"
#include "pdf/document.h"
#include "pdf/engine.h"
#include "pdf/engine_memory.h"
#include "pdf/job_handlers.h"
#include "pdf/pixel_buffer.h"
#include "pdf/render.h"
#include "pdf/search.h"
#include "pdf/text_codec.h"
#include "engine_test_main.h"
#include "test_documents.h"

namespace fs = std::filesystem;
using namespace pagix::pdf;
namespace docs = pagix::testdocs;

// Two system calls under the handlers, watched from here: these definitions stand in for the C
// library's for every caller in this program (the engine binds its own).
namespace {
std::atomic<int> g_refused_pixel_maps{0};  // populated mappings, that is pixel buffers, to refuse
std::atomic<int> g_file_reads{0};
}  // namespace

extern "C" void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) noexcept {
  if ((flags & MAP_POPULATE) != 0 && g_refused_pixel_maps.load() > 0) {
    --g_refused_pixel_maps;
    errno = ENOMEM;
    return MAP_FAILED;
  }
  return reinterpret_cast<void*>(::syscall(SYS_mmap, address, length, protection, flags, fd, offset));
}

extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  ++g_file_reads;
  return ::syscall(SYS_pread64, fd, buffer, count, offset);
}

namespace {

class VectorSink final : public EventSink {
 public:
  bool send(WorkerEvent event) override {
    if (!accepting) return false;
    events.push_back(std::move(event));
    return true;
  }
  template <class T>
  T& only() {
    EXPECT_EQ(events.size(), 1u);
    if (events.empty()) throw std::runtime_error("no event");
    T* found = std::get_if<T>(&events.front());
    if (found == nullptr) throw std::runtime_error("unexpected event " + describe_event(events.front()));
    return *found;
  }
  std::vector<WorkerEvent> take() { return std::exchange(events, {}); }

  std::vector<WorkerEvent> events;
  bool accepting = true;
};

fs::path g_dir;

std::string in_dir(const std::string& name) { return (g_dir / name).string(); }


class DocumentJobs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/pagix-docs-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    g_dir = pattern;
    ASSERT_TRUE(docs::write_sample_pdf(in_dir("sample.pdf")));
    ASSERT_TRUE(docs::write_encrypted_copy(in_dir("sample.pdf"), in_dir("locked.pdf"), "secret"));
    // A password that is its own SASLprep form.
    ASSERT_TRUE(docs::write_encrypted_copy(in_dir("sample.pdf"), in_dir("prepared.pdf"), "SaSLprep"));
  }
  static void TearDownTestSuite() { fs::remove_all(g_dir); }

  void SetUp() override { handlers = make_engine_job_handlers(); }

  // Opens `path` as generation `generation` and expects success.
  event::Opened open_ok(const std::string& path, uint64_t generation = 1,
                        std::optional<std::string> password = std::nullopt) {
    EXPECT_TRUE(handlers->run_job(job::Open{path, std::move(password), generation}, sink));
    event::Opened opened = sink.only<event::Opened>();
    sink.take();
    return opened;
  }

  WorkerEvent run(PdfJob job) {
    EXPECT_TRUE(handlers->run_job(std::move(job), sink));
    EXPECT_EQ(sink.events.size(), 1u);
    if (sink.events.empty()) return event::DocumentClosed{~0ull};
    WorkerEvent e = std::move(sink.events.front());
    sink.take();
    return e;
  }

  std::string open_failure(const std::string& path) {
    handlers->run_job(job::Open{path, std::nullopt, 1}, sink);
    if (sink.events.size() != 1) return "events: " + std::to_string(sink.events.size());
    auto e = sink.take().front();
    if (auto* failed = std::get_if<event::OpenFailed>(&e)) return failed->message;
    return describe_event(e);
  }

  event::PageImage render(int page, uint32_t width, uint16_t rotation, uint64_t generation = 1) {
    WorkerEvent e = run(job::RenderPage{generation, 7, page, width, rotation});
    if (auto* failed = std::get_if<event::RenderFailed>(&e)) ADD_FAILURE() << failed->message;
    auto* image = std::get_if<event::PageImage>(&e);
    return image != nullptr ? std::move(*image) : event::PageImage{};
  }

  // Runs the search to its end; every event it sent, in order.
  std::vector<WorkerEvent> finish_search() {
    for (int steps = 0; handlers->search_runnable() && steps < 10000; ++steps) {
      EXPECT_TRUE(handlers->search_step(sink));
    }
    return sink.take();
  }

  std::unique_ptr<JobHandlers> handlers;
  VectorSink sink;
};

// ---- open ------------------------------------------------------------------------------

TEST_F(DocumentJobs, OpenReportsTitlePageCountAndFirstPageSize) {
  const event::Opened opened = open_ok(in_dir("sample.pdf"), 5);
  EXPECT_EQ(opened.title, "sample.pdf");
  EXPECT_EQ(opened.generation, 5u);
  EXPECT_EQ(opened.page_count, docs::SAMPLE_PAGE_COUNT);
  EXPECT_NEAR(opened.first_page_width, 595, 0.5);
  EXPECT_NEAR(opened.first_page_height, 842, 0.5);
}

TEST_F(DocumentJobs, PasswordProtectedDocument) {
  const std::string locked = in_dir("locked.pdf");
  const std::optional<std::string> refused[] = {std::nullopt, std::string("wrong"), std::string("secret\0x", 8),
                                                std::string("sec\0ret", 7)};
  for (const auto& password : refused) {
    EXPECT_TRUE(handlers->run_job(job::Open{locked, password, 3}, sink));
    EXPECT_EQ(sink.only<event::PasswordRequired>().generation, 3u);
    sink.take();
  }
  EXPECT_EQ(open_ok(locked, 4, std::string("secret")).page_count, docs::SAMPLE_PAGE_COUNT);
}

// The engine takes an AES-256 password's bytes as given: the typed text with a soft hyphen
// and U+00AA is refused, and its prepared form, carried beside it, opens the document.
TEST_F(DocumentJobs, AesPasswordOpensInItsPreparedForm) {
  const std::string locked = in_dir("prepared.pdf");
  const std::string typed = "S\xC2\xAASL\xC2\xADprep";
  EXPECT_TRUE(handlers->run_job(job::Open{locked, typed, 2}, sink));
  EXPECT_EQ(sink.only<event::PasswordRequired>().generation, 2u);
  sink.take();
  EXPECT_TRUE(handlers->run_job(job::Open{locked, typed, 3, std::string("SaSLprep")}, sink));
  EXPECT_EQ(sink.only<event::Opened>().page_count, docs::SAMPLE_PAGE_COUNT);
  sink.take();
  EXPECT_TRUE(handlers->run_job(job::Open{locked, std::string("wrong"), 4, std::string("wrong-too")}, sink));
  EXPECT_EQ(sink.only<event::PasswordRequired>().generation, 4u);
}

TEST_F(DocumentJobs, FileChecks) {
  const std::string sample = docs::read_file(in_dir("sample.pdf"));
  const fs::path dir = g_dir / "checks";
  fs::create_directories(dir);
  const auto path = [&](const std::string& name) { return (dir / name).string(); };
  docs::write_file(path("Report.PDF"), sample);
  docs::write_file(path("Mixed.Pdf"), sample);
  docs::write_file(path("report.pdf.txt"), sample);
  docs::write_file(path(".pdf"), sample);
  docs::write_file(path("report."), sample);
  docs::write_file(path("empty.pdf"), "");
  fs::create_directory(path("folder.pdf"));
  docs::write_file(path("b.bin"), sample);
  docs::write_file(path("b.pdf"), sample);
  fs::create_symlink(path("b.bin"), path("a.pdf"));
  fs::create_symlink(path("b.pdf"), path("a.bin"));
  docs::write_file(path("bad\xFFname.pdf"), sample);
  ASSERT_EQ(::mkfifo(path("x.pdf").c_str(), 0600), 0);
  docs::write_file(path("garbage.pdf"), "this is not a PDF document at all\n");
  docs::write_file(path("truncated.pdf"), sample.substr(0, 120));
  docs::write_file(path("zero-pages.pdf"), docs::zero_page_pdf());
  fs::create_symlink(path("loop-b.pdf"), path("loop-a.pdf"));
  fs::create_symlink(path("loop-a.pdf"), path("loop-b.pdf"));
  fs::create_directory(path("closed"));
  docs::write_file(path("closed/inside.pdf"), sample);
  fs::permissions(path("closed"), fs::perms::none);

  struct Case {
    std::string name;
    std::string message;  // empty: opens, with `title`
    std::string title;
  };
  const Case cases[] = {
      {"Report.PDF", "", "Report.PDF"},
      {"Mixed.Pdf", "", "Mixed.Pdf"},
      {"report.pdf.txt", MSG_PDF_ONLY, ""},
      {".pdf", MSG_PDF_ONLY, ""},
      {"report.", MSG_PDF_ONLY, ""},
      {"empty.pdf", MSG_NOT_REGULAR_FILE, ""},
      {"folder.pdf", MSG_NOT_REGULAR_FILE, ""},
      {"missing.pdf", MSG_FILE_NOT_FOUND, ""},
      {"a.pdf", MSG_PDF_ONLY, ""},  // the resolved name counts
      {"a.bin", "", "a.bin"},       // the title is the name the job carries
      {"bad\xFFname.pdf", "", "bad\xEF\xBF\xBDname.pdf"},
      {"x.pdf", MSG_NOT_REGULAR_FILE, ""},  // a FIFO: refused at once, never opened
      {"garbage.pdf", MSG_FORMAT_ERROR, ""},
      {"truncated.pdf", MSG_FORMAT_ERROR, ""},
      {"zero-pages.pdf", MSG_NO_PAGES, ""},
      // Why a path cannot be resolved is told after the message.
      {"loop-a.pdf", std::string(MSG_FILE_NOT_FOUND) + " 심볼릭 링크가 너무 여러 번 이어집니다.", ""},
      {"closed/inside.pdf", std::string(MSG_FILE_NOT_FOUND) + " 파일에 접근할 권한이 없습니다.", ""},
      {std::string(300, 'n') + ".pdf", std::string(MSG_FILE_NOT_FOUND) + " 파일 이름이나 경로가 너무 깁니다.", ""},
  };
  // Permissions hold for root too once its file-system identity is another user's; the folders
  // above the closed one let anyone through.
  const bool root = ::geteuid() == 0;
  const auto open_to_all = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(g_dir, open_to_all);
  fs::permissions(dir, open_to_all);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 80));
    const bool as_other = root && c.name.rfind("closed/", 0) == 0;
    if (as_other) ::setfsuid(65534);
    handlers->run_job(job::Open{path(c.name), std::nullopt, 9}, sink);
    if (as_other) ::setfsuid(0);
    ASSERT_EQ(sink.events.size(), 1u);
    WorkerEvent e = sink.take().front();
    if (c.message.empty()) {
      auto* opened = std::get_if<event::Opened>(&e);
      ASSERT_NE(opened, nullptr) << describe_event(e);
      EXPECT_EQ(opened->title, c.title);
    } else {
      auto* failed = std::get_if<event::OpenFailed>(&e);
      ASSERT_NE(failed, nullptr) << describe_event(e);
      EXPECT_EQ(failed->message, c.message);
      EXPECT_EQ(failed->generation, 9u);
    }
  }
  fs::permissions(path("closed"), fs::perms::owner_all);
}

// Block positions above 2^31 reach the engine whole: objects near the end of a sparse file just
// short of 4 GiB are read. From 4 GiB on a file is refused before the engine reads it (the
// repair pass of a valid document followed by such a hole would read for many minutes).
TEST_F(DocumentJobs, FilesFromFourGibibytesOnAreRefusedAtOnce) {
  constexpr uint64_t kFourGiB = uint64_t{1} << 32;
  const std::string near_end = in_dir("near-end.pdf");
  ASSERT_TRUE(docs::write_pdf_after_gap(near_end,
                                        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>"},
                                        kFourGiB - 4096));
  ASSERT_LT(fs::file_size(near_end), kFourGiB);
  const event::Opened opened = open_ok(near_end, 1);
  EXPECT_EQ(opened.page_count, 1);
  EXPECT_FLOAT_EQ(opened.first_page_width, 200);
  EXPECT_FLOAT_EQ(opened.first_page_height, 300);
  EXPECT_EQ(render(0, 100, 0).height, 150u);
  handlers->run_job(job::CloseDocument{1}, sink);
  sink.take();
  ::unlink(near_end.c_str());

  // The sample followed by a sparse hole, as a download cut off or a disk image might be.
  const uint64_t holes[] = {kFourGiB, kFourGiB + (1u << 20)};
  for (const uint64_t length : holes) {
    SCOPED_TRACE(length);
    const std::string big = in_dir("big.pdf");
    fs::copy_file(in_dir("sample.pdf"), big, fs::copy_options::overwrite_existing);
    ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(length)), 0);
    EXPECT_EQ(open_failure(big), "PDF를 열 수 없습니다: 4 GiB 이상인 파일은 열 수 없습니다.");
    ::unlink(big.c_str());
  }
}

// The engine takes any non-zero answer as the whole block, and aborts when a block inside the
// file fails: such a block always arrives whole. When the file cannot give it, zeros stand in
// and the gate records why; a block beyond the end is refused.
TEST_F(DocumentJobs, BlockReadDeliversWholeBlocksInsideTheFile) {
  const std::string path = in_dir("block.bin");
  docs::write_file(path, "0123456789");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  DocumentFile file(fd, 10, 0);
  FileLoad load(file);
  auto* access = load.access();
  EXPECT_EQ(access->m_FileLen, 10u);
  const auto read = [&](unsigned long position, unsigned long size, std::string* out = nullptr) {
    std::string buffer(size, 'x');
    const int got = access->m_GetBlock(access->m_Param, position, reinterpret_cast<unsigned char*>(buffer.data()), size);
    if (out != nullptr) *out = buffer;
    return got;
  };
  std::string bytes;
  EXPECT_EQ(read(0, 10, &bytes), 10);
  EXPECT_EQ(bytes, "0123456789");
  EXPECT_EQ(read(7, 3, &bytes), 3);
  EXPECT_EQ(bytes, "789");
  EXPECT_EQ(read(8, 3), 0);                   // beyond the end
  EXPECT_EQ(read(~0ul - 1, 4), 0);            // position + size overflows
  EXPECT_EQ(file.gate().verdict(), ReadVerdict::Whole);
  ASSERT_EQ(::truncate(path.c_str(), 4), 0);  // the file shrinks under the engine
  EXPECT_EQ(read(2, 6, &bytes), 6);
  EXPECT_EQ(bytes, std::string("23") + std::string(4, '\0'));
  EXPECT_EQ(file.gate().verdict(), ReadVerdict::FileShrank);
}

// Once the work is stopped, nothing more is read from the file (here, rewritten after the stop, so
// that a read would show): every read it is given, through the questions the engine asks (the copy
// of what was granted before) or of a load granted the whole file (any read but a scan's step past
// 4 KiB), gives a `)` every 16 bytes from the read's start and line feeds between, which end any
// parse of them at its first word.
TEST_F(DocumentJobs, AfterAStopStandInBytesGiveEveryReadAndTheFileIsNotRead) {
  const auto stand_in = [](size_t size) {
    std::string bytes;
    while (bytes.size() < size) bytes += std::string(")") + std::string(15, '\n');
    bytes.resize(size);
    return bytes;
  };
  for (bool whole_file : {false, true}) {
    SCOPED_TRACE(whole_file);
    const std::string path = in_dir("stopped.bin");
    docs::write_file(path, std::string(16384, 'a'));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    bool waiting = false;
    DocumentFile file(fd, 16384, 0, [&waiting] { return waiting; });
    FileLoad load(file);
    auto* access = load.access();
    auto* avail = load.avail();
    // Asked first, as the engine asks, unless the load was granted the whole file.
    const auto read = [&](unsigned long position, unsigned long size, std::string* out = nullptr) {
      if (!load.whole_file_granted() && avail->IsDataAvail(avail, position, size) == 0) return -1;
      std::string buffer(size, 'x');
      const int got = access->m_GetBlock(access->m_Param, position, reinterpret_cast<unsigned char*>(buffer.data()), size);
      if (out != nullptr) *out = buffer;
      return got;
    };
    if (whole_file) {
      file.gate().expect_whole_file(true);
      ASSERT_EQ(avail->IsDataAvail(avail, 0, 16384), 1);
      file.gate().expect_whole_file(false);
      ASSERT_TRUE(load.whole_file_granted());
    }
    std::string bytes;
    ASSERT_EQ(read(0, 2048, &bytes), 2048);
    EXPECT_EQ(bytes, std::string(2048, 'a'));
    ASSERT_EQ(read(4096, 512, &bytes), 512);
    waiting = true;
    docs::write_file(path, std::string(16384, 'b'));
    // The copy of what was granted before (a stream checked, then copied).
    EXPECT_EQ(read(0, 1000, &bytes), 1000);
    EXPECT_EQ(bytes, stand_in(1000));
    if (whole_file) {
      // A scan in refills of 512 from where the copy ended: given up to 4 KiB past its first read,
      // its next step refused.
      for (unsigned long at = 1000; at <= 1000 + 8 * 512; at += 512) {
        ASSERT_EQ(read(at, 512, &bytes), 512) << at;
        EXPECT_EQ(bytes, stand_in(512));
      }
      EXPECT_EQ(read(1000 + 9 * 512, 512, &bytes), 0) << "the next step";
      EXPECT_EQ(read(1000 + 9 * 512, 600, &bytes), 600) << "a read of another size there";
      EXPECT_EQ(bytes, stand_in(600));
    } else {
      EXPECT_EQ(read(4096, 512), -1) << "asked again as granted";
    }
    EXPECT_EQ(file.gate().verdict(), ReadVerdict::Stopped);
  }
}

// Where a load granted the whole file has read to, and how far its scan has read on, is that load's
// own: another load of the same file, or a fresh load in place of one, steps on from where it
// itself was.
TEST_F(DocumentJobs, EachLoadsScanIsCountedApart) {
  const std::string path = in_dir("two-loads.bin");
  docs::write_file(path, std::string(65536, 'a'));
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  bool waiting = false;
  DocumentFile file(fd, 65536, 0, [&waiting] { return waiting; });
  const auto granted_the_whole_file = [&file](FileLoad& load) {
    file.gate().expect_whole_file(true);
    auto* avail = load.avail();
    const bool granted = avail->IsDataAvail(avail, 0, 65536) == 1 && load.whole_file_granted();
    file.gate().expect_whole_file(false);
    return granted;
  };
  const auto read = [](FileLoad& load, unsigned long position, unsigned long size) {
    std::string buffer(size, 'x');
    auto* access = load.access();
    return access->m_GetBlock(access->m_Param, position, reinterpret_cast<unsigned char*>(buffer.data()), size);
  };
  // A scan of nine refills: 4 KiB past its first.
  const auto scan = [&read](FileLoad& load, unsigned long from) {
    for (unsigned long at = from; at < from + 9 * 512; at += 512) {
      if (read(load, at, 512) != 512) return false;
    }
    return true;
  };
  auto first = std::make_unique<FileLoad>(file);
  FileLoad other(file);
  ASSERT_TRUE(granted_the_whole_file(*first));
  ASSERT_TRUE(granted_the_whole_file(other));
  ASSERT_TRUE(scan(*first, 0));
  // The other load reads right where the first one's scan has got to.
  ASSERT_EQ(read(other, 9 * 512, 512), 512);
  waiting = true;
  EXPECT_EQ(read(other, 10 * 512, 512), 512) << "the other load's second step";
  EXPECT_EQ(read(*first, 9 * 512, 512), 0) << "the first load's next step";
  // A fresh load in place of the first, in the next piece of work, stopped as it begins.
  first.reset();
  waiting = false;
  file.gate().restart();
  FileLoad fresh(file);
  ASSERT_TRUE(granted_the_whole_file(fresh));
  waiting = true;
  EXPECT_TRUE(scan(fresh, 9 * 512)) << "its scan, from where the first load's scan ended";
  EXPECT_EQ(read(fresh, 18 * 512, 512), 0) << "its next step";
  EXPECT_EQ(file.gate().verdict(), ReadVerdict::Stopped);
}

TEST_F(DocumentJobs, TitleFallsBackWithoutFileName) {
  EXPECT_EQ(document_title("/tmp/report.pdf"), "report.pdf");
  EXPECT_EQ(document_title("report.pdf"), "report.pdf");
  EXPECT_EQ(document_title(""), "PDF 문서");
  EXPECT_EQ(document_title("/"), "PDF 문서");
  EXPECT_EQ(document_title("/tmp/.."), "PDF 문서");
  EXPECT_EQ(default_document_title(), "PDF 문서");
}

TEST(TextCodec, LossyUtf8ReplacesEachInvalidSequence) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", "plain"},
      {"\xED\x95\x9C\xEA\xB8\x80", "\xED\x95\x9C\xEA\xB8\x80"},  // 한글
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},                     // truncated sequence: one replacement
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},         // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},         // U+1F600
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(lossy_utf8_to_string(c.in), c.out) << c.in;
}

TEST_F(DocumentJobs, SecondOpenClosesTheFirstEvenWhenItFails) {
  open_ok(in_dir("sample.pdf"), 1);
  EXPECT_EQ(open_failure(in_dir("missing.pdf")), MSG_FILE_NOT_FOUND);
  // The failed open took generation 1 too (open_failure uses it); a newer failing open:
  handlers->run_job(job::Open{in_dir("missing.pdf"), std::nullopt, 2}, sink);
  sink.take();
  auto e = run(job::PageSizes{{0}, 2, 11});
  EXPECT_EQ(std::get<event::PageSizesFailed>(e).message, "열린 PDF 문서가 없습니다.");
  EXPECT_EQ(std::get<event::PageSizesFailed>(e).request_id, 11u);
  EXPECT_TRUE(handlers->run_job(job::RenderPage{2, 1, 0, 100, 0}, sink));
  EXPECT_TRUE(handlers->run_job(job::Thumbnail{2, 0, 120}, sink));
  EXPECT_TRUE(handlers->run_job(job::Search{"hello", 2, 1}, sink));
  EXPECT_FALSE(handlers->search_runnable());
  EXPECT_TRUE(sink.events.empty());
}

TEST_F(DocumentJobs, CloseJob) {
  open_ok(in_dir("sample.pdf"), 4);
  EXPECT_TRUE(handlers->run_job(job::CloseDocument{3}, sink));
  EXPECT_TRUE(sink.events.empty());
  EXPECT_EQ(std::get<event::PageSizes>(run(job::PageSizes{{0}, 4, 1})).sizes.size(), 1u);

  EXPECT_EQ(std::get<event::DocumentClosed>(run(job::CloseDocument{4})).generation, 4u);
  EXPECT_EQ(std::get<event::PageSizesFailed>(run(job::PageSizes{{0}, 4, 2})).message, "열린 PDF 문서가 없습니다.");
  EXPECT_EQ(std::get<event::DocumentClosed>(run(job::CloseDocument{4})).generation, 4u);
}

TEST_F(DocumentJobs, LostOpenedEventEndsTheWorkerOthersDoNot) {
  sink.accepting = false;
  EXPECT_FALSE(handlers->run_job(job::Open{in_dir("sample.pdf"), std::nullopt, 1}, sink));
  EXPECT_TRUE(handlers->run_job(job::Open{in_dir("missing.pdf"), std::nullopt, 2}, sink));
  EXPECT_TRUE(handlers->run_job(job::Open{in_dir("locked.pdf"), std::nullopt, 3}, sink));
  EXPECT_TRUE(handlers->run_job(job::CloseDocument{3}, sink));
  EXPECT_FALSE(handlers->run_job(job::PageSizes{{0}, 3, 1}, sink));  // the failed answer counts too
}

// ---- page sizes ------------------------------------------------------------------------

TEST_F(DocumentJobs, PageSizes) {
  open_ok(in_dir("sample.pdf"), 1);
  const std::string count_message = "페이지 크기는 한 번에 1~4장까지 요청할 수 있습니다.";
  const std::string range_message = "페이지 번호가 문서 범위를 벗어났습니다.";
  const struct {
    std::vector<uint32_t> pages;
    std::string message;
  } cases[] = {
      {{0, 1}, ""}, {{1, 0}, ""}, {{2, 2}, ""}, {{3, 2, 1, 0}, ""}, {{}, count_message},
      {{0, 1, 2, 3, 0}, count_message}, {{4}, range_message}, {{0, 7}, range_message},
      {{0xFFFFFFFFu}, range_message},
  };
  uint64_t request = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.pages));
    WorkerEvent e = run(job::PageSizes{c.pages, 1, ++request});
    if (c.message.empty()) {
      const auto& sizes = std::get<event::PageSizes>(e);
      EXPECT_EQ(sizes.request_id, request);
      EXPECT_EQ(sizes.generation, 1u);
      ASSERT_EQ(sizes.sizes.size(), c.pages.size());
      for (size_t i = 0; i < c.pages.size(); ++i) {
        EXPECT_EQ(sizes.sizes[i].page, c.pages[i]);
        EXPECT_NEAR(sizes.sizes[i].width, docs::SAMPLE_PAGE_SIZES[c.pages[i]].width(), 0.5);
        EXPECT_NEAR(sizes.sizes[i].height, docs::SAMPLE_PAGE_SIZES[c.pages[i]].height(), 0.5);
      }
    } else {
      const auto& failed = std::get<event::PageSizesFailed>(e);
      EXPECT_EQ(failed.message, c.message);
      EXPECT_EQ(failed.request_id, request);
    }
  }
  EXPECT_TRUE(handlers->run_job(job::PageSizes{{0}, 0, 1}, sink));
  EXPECT_TRUE(sink.events.empty()) << "a job of another generation gets no answer";
}

// ---- render sizes (pure) -----------------------------------------------------------------

TEST(RenderSize, Rules) {
  const std::string bad = MSG_BAD_SIZE_OR_ROTATION;
  const std::string memory = MSG_MEMORY_LIMIT;
  const struct {
    float w, h;
    uint32_t width;
    uint16_t rotation;
    uint32_t out_w, out_h;  // 0: fails with `message`
    std::string message;
  } cases[] = {
      {612, 792, 1000, 0, 1000, 1294, ""},
      {612, 792, 1000, 180, 1000, 1294, ""},
      {612, 792, 1000, 90, 1000, 773, ""},
      {612, 792, 1000, 270, 1000, 773, ""},
      {612, 792, 32, 0, 32, 41, ""},
      {612, 792, 4096, 90, 4096, 3165, ""},
      {612, 792, 31, 0, 0, 0, bad},
      {612, 792, 4097, 0, 0, 0, bad},
      {612, 792, 1000, 45, 0, 0, bad},
      {612, 792, 1000, 360, 0, 0, bad},
      {0, 792, 1000, 0, 0, 0, bad},
      {612, -1, 1000, 0, 0, 0, bad},
      {NAN, 792, 1000, 0, 0, 0, bad},
      {612, INFINITY, 1000, 0, 0, 0, bad},
      {2, 1, 33, 0, 33, 17, ""},             // 16.5 rounds away from zero
      {10000, 1, 100, 0, 100, 1, ""},        // never below one row
      {595, 842, 3362, 0, 3362, 4758, ""},   // 15,996,396 pixels
      {595, 842, 3363, 0, 0, 0, memory},     // 16,004,517 pixels
      {595, 842, 4096, 90, 4096, 2894, ""},
      {1, 2000, 120, 0, 0, 0, memory},
      {1e-30f, 1e30f, 32, 0, 0, 0, memory},  // height beyond 32 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " @" << c.width << " r" << c.rotation);
    auto result = compute_render_size(c.w, c.h, c.width, c.rotation);
    if (c.out_w == 0) {
      ASSERT_TRUE(std::holds_alternative<std::string>(result));
      EXPECT_EQ(std::get<std::string>(result), c.message);
    } else {
      ASSERT_TRUE(std::holds_alternative<RenderSize>(result)) << std::get<std::string>(result);
      EXPECT_EQ(std::get<RenderSize>(result).width, c.out_w);
      EXPECT_EQ(std::get<RenderSize>(result).height, c.out_h);
    }
  }
  EXPECT_EQ(thumbnail_width(0), 32u);
  EXPECT_EQ(thumbnail_width(120), 120u);
  EXPECT_EQ(thumbnail_width(1000), 256u);
}

// ---- render ------------------------------------------------------------------------------

struct Rgba {
  uint8_t r, g, b, a;
};
Rgba pixel(const event::PageImage& image, double ux, double uy) {
  const uint32_t x = std::min<uint32_t>(static_cast<uint32_t>(ux * image.width), image.width - 1);
  const uint32_t y = std::min<uint32_t>(static_cast<uint32_t>(uy * image.height), image.height - 1);
  const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// Where a point of the upright page (unit coordinates) lands after q clockwise quarter turns.
std::pair<double, double> turned(double u, double v, int q) {
  switch (q) {
    case 1: return {1 - v, u};
    case 2: return {1 - u, 1 - v};
    case 3: return {v, 1 - u};
    default: return {u, v};
  }
}

TEST_F(DocumentJobs, RenderedPixels) {
  open_ok(in_dir("sample.pdf"), 1);
  const event::PageImage blank = render(2, 300, 0);
  ASSERT_EQ(blank.pixels.size(), 300u * 400u * 4u);
  EXPECT_TRUE(std::all_of(blank.pixels.begin(), blank.pixels.end(), [](uint8_t b) { return b == 255; }));
  EXPECT_TRUE(blank.chars.empty());

  const QRectF red = docs::SAMPLE_RED_RECT;
  const QSizeF page = docs::SAMPLE_PAGE_SIZES[0];
  const double cu = red.center().x() / page.width();
  const double cv = red.center().y() / page.height();
  for (int q = 0; q < 4; ++q) {
    SCOPED_TRACE(q);
    const event::PageImage image = render(0, 600, static_cast<uint16_t>(q * 90));
    EXPECT_EQ(image.layout_serial, 7u);
    EXPECT_EQ(image.width, 600u);
    EXPECT_EQ(image.height, q % 2 == 0 ? 849u : 424u);
    ASSERT_EQ(image.pixels.size(), static_cast<size_t>(image.width) * image.height * 4);
    const auto [x, y] = turned(cu, cv, q);
    const Rgba inside = pixel(image, x, y);
    EXPECT_EQ(inside.r, 255);
    EXPECT_EQ(inside.g, 0);
    EXPECT_EQ(inside.b, 0);
    EXPECT_EQ(inside.a, 255);
    // Where the rectangle would be without the turn, the page is white (the rectangle
    // is off-centre, so the two places differ at every turn but none).
    if (q != 0) {
      const Rgba elsewhere = pixel(image, cu, cv);
      EXPECT_EQ(elsewhere.g, 255);
    }
    bool opaque = true;
    for (size_t i = 3; i < image.pixels.size(); i += 4) opaque = opaque && image.pixels[i] == 255;
    EXPECT_TRUE(opaque);
  }
}

TEST_F(DocumentJobs, RenderAndThumbnailFailuresAndDrops) {
  open_ok(in_dir("sample.pdf"), 1);
  const struct {
    int page;
    uint32_t width;
    uint16_t rotation;
    std::string message;
  } cases[] = {
      {-1, 31, 45, "페이지 번호가 범위를 벗어났습니다."},
      {4, 31, 0, "페이지를 읽을 수 없습니다."},  // checked before the width
      {0, 31, 0, MSG_BAD_SIZE_OR_ROTATION},
      {0, 4097, 0, MSG_BAD_SIZE_OR_ROTATION},
      {0, 500, 45, MSG_BAD_SIZE_OR_ROTATION},
      {0, 3363, 0, MSG_MEMORY_LIMIT},
  };
  for (const auto& c : cases) {
    WorkerEvent e = run(job::RenderPage{1, 3, c.page, c.width, c.rotation});
    const auto& failed = std::get<event::RenderFailed>(e);
    EXPECT_EQ(failed.message, c.message) << c.page << " " << c.width;
    EXPECT_EQ(failed.page, c.page);
    EXPECT_EQ(failed.layout_serial, 3u);
  }
  EXPECT_EQ(std::get<event::ThumbnailFailed>(run(job::Thumbnail{1, 9, 120})).message, "페이지를 읽을 수 없습니다.");

  for (const auto& [size, width] : {std::pair{120u, 120u}, {0u, 32u}, {1000u, 256u}}) {
    auto thumb = std::get<event::Thumbnail>(run(job::Thumbnail{1, 1, size}));
    EXPECT_EQ(thumb.width, width);
    EXPECT_EQ(thumb.height, static_cast<uint32_t>(std::lround(792.0 * width / 612.0)));
    EXPECT_EQ(thumb.pixels.size(), static_cast<size_t>(thumb.width) * thumb.height * 4);
  }
  EXPECT_TRUE(handlers->run_job(job::RenderPage{0, 1, 0, 100, 0}, sink));
  EXPECT_TRUE(handlers->run_job(job::Thumbnail{2, 0, 120}, sink));
  EXPECT_TRUE(sink.events.empty()) << "jobs of other generations get no answer";
}

TEST_F(DocumentJobs, LostPageImageEndsTheWorkerLostFailureDoesNot) {
  open_ok(in_dir("sample.pdf"), 1);
  sink.accepting = false;
  EXPECT_TRUE(handlers->run_job(job::RenderPage{1, 1, -1, 100, 0}, sink));
  EXPECT_FALSE(handlers->run_job(job::RenderPage{1, 1, 0, 100, 0}, sink));
  EXPECT_FALSE(handlers->run_job(job::Thumbnail{1, 0, 100}, sink));
}

TEST_F(DocumentJobs, FormFieldsAreDrawn) {
  const std::string form = in_dir("form.pdf");
  docs::write_file(form, docs::form_pdf());
  open_ok(form, 1);
  // The field spans 50..150 x 50..100 in PDF points of a 200-point page: y measured from
  // the bottom, so its centre is at unit (0.5, 0.625).
  const event::PageImage image = render(0, 200, 0);
  const Rgba field = pixel(image, 0.5, 0.625 + 0.05);
  EXPECT_LT(field.r, 64);
  EXPECT_GT(field.b, 192);
  const Rgba outside = pixel(image, 0.1, 0.1);
  EXPECT_EQ(outside.r, 255);
}

// ---- text layer -----------------------------------------------------------------------

TEST_F(DocumentJobs, CharacterBoxesFollowTheTextAtEveryRotation) {
  open_ok(in_dir("sample.pdf"), 1);
  const QSizeF page = docs::SAMPLE_PAGE_SIZES[0];
  const auto find = [](const std::vector<CharBox>& chars, const std::string& text) -> const CharBox* {
    for (const CharBox& c : chars)
      if (c.text == text) return &c;
    return nullptr;
  };
  for (int q = 0; q < 4; ++q) {
    SCOPED_TRACE(q);
    const event::PageImage image = render(0, 800, static_cast<uint16_t>(q * 90));
    for (const auto& [text, rect] : {std::pair{std::string("H"), docs::SAMPLE_LATIN_RECT},
                                     std::pair{std::string("안"), docs::SAMPLE_KOREAN_RECT}}) {
      SCOPED_TRACE(text);
      const CharBox* box = find(image.chars, text);
      ASSERT_NE(box, nullptr);
      EXPECT_LE(box->left, box->right);
      EXPECT_LE(box->top, box->bottom);
      EXPECT_GT(box->right - box->left, 0.005f);
      // The upright rectangle the text was drawn in, turned like the image.
      const auto [x1, y1] = turned(rect.left() / page.width(), rect.top() / page.height(), q);
      const auto [x2, y2] = turned(rect.right() / page.width(), rect.bottom() / page.height(), q);
      const double slack = 0.01;
      const double cx = (box->left + box->right) / 2.0;
      const double cy = (box->top + box->bottom) / 2.0;
      EXPECT_GE(cx, std::min(x1, x2) - slack);
      EXPECT_LE(cx, std::max(x1, x2) + slack);
      EXPECT_GE(cy, std::min(y1, y2) - slack);
      EXPECT_LE(cy, std::max(y1, y2) + slack);
      // The first character sits at the start of the line: near the rectangle's left edge
      // in upright terms.
      const auto [sx, sy] = turned(rect.left() / page.width(), rect.center().y() / page.height(), q);
      EXPECT_LT(std::hypot(cx - sx, cy - sy), 0.06);
    }
  }
  const event::PageImage image = render(0, 800, 0);
  std::string text;
  for (const CharBox& c : image.chars) text += c.text;
  EXPECT_NE(text.find("Hello Pagix"), std::string::npos) << text;
  EXPECT_NE(text.find("안녕하세요"), std::string::npos) << text;
}

TEST_F(DocumentJobs, SupplementaryCharacterIsOneFourByteBox) {
  const std::string path = in_dir("emoji.pdf");
  docs::write_file(path, docs::supplementary_char_pdf());
  open_ok(path, 1);
  const event::PageImage image = render(0, 200, 0);
  std::string text;
  const CharBox* glyph = nullptr;
  for (const CharBox& c : image.chars) {
    text += c.text;
    if (c.text == "\xF0\x9F\x98\x80") glyph = &c;
  }
  ASSERT_NE(glyph, nullptr) << text;
  EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos) << "no half of the pair is left over";
  // The square spans x 20..70 and y 20..70 from the bottom of a 200-point page.
  EXPECT_NEAR((glyph->left + glyph->right) / 2, 0.225, 0.05);
  EXPECT_NEAR((glyph->top + glyph->bottom) / 2, 1 - 0.225, 0.05);
}

TEST_F(DocumentJobs, AtMostOneHundredThousandCharactersPerPage) {
  const std::string path = in_dir("many-chars.pdf");
  ASSERT_TRUE(docs::write_letters_pdf(path, {150000}));
  open_ok(path, 1);
  const event::PageImage image = render(0, 100, 0);
  EXPECT_EQ(image.chars.size(), 100000u);
}

// What a drag copies from the characters the engine gives: spaces it makes up between words
// set apart by position, its mark for a hyphen at a line end, its line breaks.
TEST_F(DocumentJobs, DraggedTextCopiesAsThePageReads) {
  struct Case {
    const char* name;
    const char* file;
    QPointF from, to;  // PDF points, y up
    const char* text;
  };
  const double line1 = docs::PAPER_FIRST_BASELINE, gap = docs::PAPER_LINE_GAP;
  const double line5 = line1 - 4 * gap, heading = docs::PAPER_HEADING_BASELINE;
  const double small1 = docs::SPACED_WORDS_BASELINES[0], small2 = docs::SPACED_WORDS_BASELINES[1];
  const double small3 = docs::SPACED_WORDS_BASELINES[2];
  // Glyph boxes reach about a quarter of the font size below the baseline and most of it
  // above; the made-up spaces and line breaks are points on the baseline.
  const std::vector<Case> cases = {
      {"the abstract's first line to the end of its second", "paper.pdf", {53, line1 + 3}, {300, line1 - gap + 3},
       "Readers copy words out of papers every day and expect the pas-\nted text to read as the page does: words "
       "apart, lines joined"},
      {"the heading and the first line, above its baseline", "paper.pdf", {53, heading + 4}, {300, line1 + 3},
       "Abstract\nReaders copy words out of papers every day and expect the pas-"},
      {"one line across both columns", "paper.pdf", {53, line1 + 3}, {580, line1 + 3},
       "Readers copy words out of papers every day and expect the pas-\nIt is meant for the reader who pastes a "
       "quotation into a letter,"},
      {"the last two lines of the column", "paper.pdf", {53, line5 + 3}, {300, line5 - gap + 3},
       "characters the engine reports and where the gaps between se-\nlected characters come from."},
      {"a hyphenated line and the next", "words.pdf", {18, small1 + 4}, {280, small2 + 4},
       "Words set apart by po-\nsition only."},
      {"one line above its baseline", "words.pdf", {18, small2 + 6}, {280, small2 + 4}, "sition only."},
      {"two lines taking the first one's line break", "words.pdf", {18, small2 + 4}, {280, small3 + 4},
       "sition only.\na real space"},
      {"two lines leaving the first one's line break", "words.pdf", {18, small2 - 1}, {280, small3 + 4},
       "sition only.\na real space"},
      {"the start of two lines", "words.pdf", {18, small1 + 4}, {58, small2 + 4}, "Words\nsition"},
  };
  ASSERT_TRUE(docs::write_file(in_dir("paper.pdf"), docs::two_column_paper_pdf()));
  ASSERT_TRUE(docs::write_file(in_dir("words.pdf"), docs::spaced_words_pdf()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool paper = std::string(c.file) == "paper.pdf";
    const QSizeF page = paper ? docs::PAPER_PAGE : docs::SPACED_WORDS_PAGE;
    open_ok(in_dir(c.file), 1);
    const event::PageImage image = render(0, static_cast<uint32_t>(page.width() * 2), 0);
    const auto unit = [&](QPointF p) { return QPointF(p.x() / page.width(), 1 - p.y() / page.height()); };
    const QPointF from = unit(c.from), to = unit(c.to);
    const std::vector<uint64_t> selected = pagix::app::select_chars(
        image.chars, float(from.x()), float(from.y()), float(to.x()), float(to.y()));
    EXPECT_EQ(pagix::app::selection_text(image.chars, selected), c.text);
  }
}

// ---- search ----------------------------------------------------------------------------

struct Batch {
  std::vector<uint32_t> pages;  // page of every hit
  bool finished = false;
};
std::vector<Batch> batches(const std::vector<WorkerEvent>& events, uint64_t search_id) {
  std::vector<Batch> out;
  for (const auto& e : events) {
    const auto& hits = std::get<event::SearchHits>(e);
    EXPECT_EQ(hits.search_id, search_id);
    Batch b;
    b.finished = hits.finished;
    for (const auto& h : hits.hits) b.pages.push_back(h.page);
    out.push_back(b);
  }
  return out;
}

TEST_F(DocumentJobs, SearchFindsTextCaseInsensitivelyInPageOrder) {
  open_ok(in_dir("sample.pdf"), 1);
  const struct {
    std::string query;
    std::vector<std::vector<uint32_t>> batches;  // pages of each batch before the finished one
  } cases[] = {
      {"hello", {{0}, {3}}},
      {"HELLO", {{0}, {3}}},
      {"ell", {{0}, {3}}},
      {"안녕", {{0}, {3}}},
      {"세계", {{0}}},
      {"page", {{1}}},
      {"a", {{0}, {1, 1}, {3, 3, 3}}},  // Pagix; Plain, page; SAY, AGAIN
      {"nowhere", {}},
  };
  uint64_t id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_TRUE(handlers->run_job(job::Search{c.query, 1, ++id}, sink));
    EXPECT_TRUE(sink.events.empty());
    const auto got = batches(finish_search(), id);
    ASSERT_EQ(got.size(), c.batches.size() + 1);
    for (size_t i = 0; i < c.batches.size(); ++i) {
      EXPECT_EQ(got[i].pages, c.batches[i]);
      EXPECT_FALSE(got[i].finished);
    }
    EXPECT_TRUE(got.back().finished);
    EXPECT_TRUE(got.back().pages.empty());
  }
}

TEST_F(DocumentJobs, SearchHitRectanglesCoverTheMatch) {
  open_ok(in_dir("sample.pdf"), 1);
  handlers->run_job(job::Search{"hello", 1, 1}, sink);
  auto events = finish_search();
  const auto& first = std::get<event::SearchHits>(events.at(0));
  ASSERT_EQ(first.hits.size(), 1u);
  ASSERT_FALSE(first.hits[0].rects.empty());
  // The engine may give one rectangle per glyph; together they cover the word.
  UnitRect r = first.hits[0].rects[0];
  for (const UnitRect& x : first.hits[0].rects) {
    EXPECT_LE(x.left, x.right);
    EXPECT_LE(x.top, x.bottom);
    r = {std::min(r.left, x.left), std::min(r.top, x.top), std::max(r.right, x.right), std::max(r.bottom, x.bottom)};
  }
  const QSizeF page = docs::SAMPLE_PAGE_SIZES[0];
  const QRectF text = docs::SAMPLE_LATIN_RECT;
  EXPECT_NEAR(r.left, text.left() / page.width(), 0.02);
  EXPECT_GT(r.top, text.top() / page.height() - 0.01);
  EXPECT_LT(r.bottom, text.bottom() / page.height() + 0.01);
  EXPECT_LT(r.right, 0.5);  // "Hello" is the first half of the line at most
  EXPECT_GT(r.right - r.left, 0.05);
}

TEST_F(DocumentJobs, SearchQueryRules) {
  const std::string hangul_1024 = [] {
    std::string s;
    for (int i = 0; i < 1024; ++i) s += "가";
    return s;
  }();
  // Answered with or without a document.
  for (bool with_document : {false, true}) {
    SCOPED_TRACE(with_document);
    handlers = make_engine_job_handlers();
    if (with_document) open_ok(in_dir("sample.pdf"), 0);
    for (const std::string blank : {"", "   ", "\t\xE3\x80\x80\xC2\xA0"}) {
      const auto hits = std::get<event::SearchHits>(run(job::Search{blank, 0, 4}));
      EXPECT_TRUE(hits.finished);
      EXPECT_TRUE(hits.hits.empty());
      EXPECT_EQ(hits.search_id, 4u);
      EXPECT_FALSE(handlers->search_runnable());
    }
    const auto failed = std::get<event::SearchFailed>(run(job::Search{hangul_1024 + "가", 0, 5}));
    EXPECT_EQ(failed.message, "검색어는 1,024자 이내로 입력하세요.");
    EXPECT_EQ(failed.search_id, 5u);

    EXPECT_TRUE(handlers->run_job(job::Search{hangul_1024, 0, 6}, sink));
    EXPECT_TRUE(sink.events.empty());
    EXPECT_EQ(handlers->search_runnable(), with_document);
    if (with_document) {
      const auto got = batches(finish_search(), 6);
      ASSERT_EQ(got.size(), 1u);
      EXPECT_TRUE(got[0].finished);
    }
  }
  EXPECT_TRUE(handlers->run_job(job::Search{"hello", 9, 7}, sink));
  EXPECT_TRUE(sink.events.empty()) << "another generation is dropped";
}

TEST_F(DocumentJobs, NewSearchOrOpenOrCloseEndsTheRunningOne) {
  open_ok(in_dir("sample.pdf"), 1);
  handlers->run_job(job::Search{"hello", 1, 1}, sink);
  EXPECT_TRUE(handlers->search_step(sink));
  ASSERT_EQ(sink.take().size(), 1u);  // page 0

  handlers->run_job(job::Search{"hello", 0, 2}, sink);  // older generation: ignored
  handlers->run_job(job::Search{"안녕", 1, 3}, sink);
  const auto got = batches(finish_search(), 3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].pages, std::vector<uint32_t>{0});  // started again at the first page

  handlers->run_job(job::Search{"hello", 1, 4}, sink);
  handlers->run_job(job::CloseDocument{1}, sink);
  EXPECT_FALSE(handlers->search_runnable());
  sink.take();
  open_ok(in_dir("sample.pdf"), 2);
  handlers->run_job(job::Search{"hello", 2, 5}, sink);
  handlers->run_job(job::Open{in_dir("sample.pdf"), std::nullopt, 3}, sink);
  EXPECT_FALSE(handlers->search_runnable());
}

TEST_F(DocumentJobs, SearchCapsPerPageAndPerSearch) {
  // 9 pages of 1,500 matches give 9,000; then 500, then a page of 800 of which 500 fit.
  std::vector<int> letters(9, 1500);
  letters.push_back(500);
  letters.push_back(800);
  letters.push_back(10);
  const std::string path = in_dir("letters.pdf");
  ASSERT_TRUE(docs::write_letters_pdf(path, letters));
  open_ok(path, 1);
  handlers->run_job(job::Search{"A", 1, 1}, sink);
  std::vector<size_t> sizes;
  std::vector<uint32_t> pages;
  bool finished = false;
  for (const auto& e : finish_search()) {
    const auto& hits = std::get<event::SearchHits>(e);
    if (hits.finished) {
      finished = true;
      EXPECT_TRUE(hits.hits.empty());
      continue;
    }
    sizes.push_back(hits.hits.size());
    pages.push_back(hits.hits.front().page);
    for (const auto& h : hits.hits) {
      EXPECT_FALSE(h.rects.empty());
      EXPECT_LE(h.rects.size(), 128u);
    }
  }
  EXPECT_TRUE(finished);
  std::vector<size_t> expected(9, 1000);
  expected.push_back(500);
  expected.push_back(500);
  EXPECT_EQ(sizes, expected);
  EXPECT_EQ(pages, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(DocumentJobs, LostHitsEndTheWorkerLostFinishedBatchDoesNot) {
  open_ok(in_dir("sample.pdf"), 1);
  sink.accepting = false;
  handlers->run_job(job::Search{"hello", 1, 1}, sink);
  EXPECT_FALSE(handlers->search_step(sink));  // page 0 has a hit
  handlers->run_job(job::Search{"nowhere", 1, 2}, sink);
  for (int i = 0; i < 10 && handlers->search_runnable(); ++i) EXPECT_TRUE(handlers->search_step(sink));
  EXPECT_FALSE(handlers->search_runnable());
}

// ---- a fresh load of a grown document ---------------------------------------------------

TEST_F(DocumentJobs, FreshLoadOfTheSameFileDrawsTheSamePages) {
  const std::string copy = in_dir("reload.pdf");
  fs::copy_file(in_dir("sample.pdf"), copy, fs::copy_options::overwrite_existing);
  OpenOutcome outcome = open_document(copy, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<OpenSucceeded>(outcome));
  OpenDocument& document = *std::get<OpenSucceeded>(outcome).document;
  const auto draw = [&document] { return std::get<RenderedPage>(render_page(document, 0, 300, 90, true)); };
  const RenderedPage before = draw();
  EXPECT_TRUE(document.reloadable());
  const pagix::pdfium::FPDF_DOCUMENT grown = document.document();
  ASSERT_FALSE(document.reload().has_value());
  EXPECT_NE(document.document(), grown);
  const RenderedPage after = draw();
  EXPECT_TRUE(after.pixels == before.pixels);
  EXPECT_EQ(after.chars.size(), before.chars.size());

  // Bytes added to the file: no fresh load; the document in place goes on drawing.
  docs::write_file(copy, docs::read_file(copy) + "\n%%EOF\n");
  EXPECT_EQ(document.reload().value().cause, FailureCause::FileChanged);
  EXPECT_FALSE(document.reloadable());
  EXPECT_TRUE(draw().pixels == before.pixels);

  // Opened with a password, which is not kept: never loaded again.
  OpenOutcome locked = open_document(in_dir("locked.pdf"), std::string("secret"));
  ASSERT_TRUE(std::holds_alternative<OpenSucceeded>(locked));
  EXPECT_FALSE(std::get<OpenSucceeded>(locked).document->reloadable());
  EXPECT_EQ(std::get<OpenSucceeded>(locked).document->reload().value().cause, FailureCause::NotReloaded);
}

uint64_t g_heap = 0;
uint64_t test_heap() { return g_heap; }

// A search keeps only page numbers between its steps, so the document may be loaded afresh
// between two of them: every hit still comes, once, in page order.
TEST_F(DocumentJobs, SearchGoesOnAcrossAFreshLoad) {
  handlers = make_engine_job_handlers(test_heap);
  g_heap = 10u << 20;
  open_ok(in_dir("sample.pdf"), 1);
  ASSERT_TRUE(handlers->run_job(job::Search{"a", 1, 4}, sink));
  ASSERT_TRUE(handlers->search_step(sink));  // page 0
  std::vector<WorkerEvent> events = sink.take();
  g_heap += ENGINE_GROWTH_BOUND * 2;
  for (uint32_t i = 0; i < ENGINE_GROWTH_MIN_JOBS * ENGINE_GROWTH_BUSY_JOBS_FACTOR; ++i) render(1, 64, 0);
  const int reads = g_file_reads.load();
  EXPECT_EQ(handlers->nothing_waits(), Chore::FreshLoad);
  EXPECT_GT(g_file_reads.load(), reads);  // the file was read again: the document went for a fresh load
  g_heap = 10u << 20;
  for (WorkerEvent& e : finish_search()) events.push_back(std::move(e));
  const auto got = batches(events, 4);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].pages, (std::vector<uint32_t>{0}));
  EXPECT_EQ(got[1].pages, (std::vector<uint32_t>{1, 1}));
  EXPECT_EQ(got[2].pages, (std::vector<uint32_t>{3, 3, 3}));
  EXPECT_TRUE(got[3].finished);
  EXPECT_EQ(render(0, 300, 0).width, 300u);
}

// ---- a page whose pixels get no memory -------------------------------------------------

// The mapping fails once: that page image or thumbnail fails with the render failure text, and
// the next one is drawn as usual.
TEST_F(DocumentJobs, APageWhosePixelsCannotBeMappedFailsAlone) {
  open_ok(in_dir("sample.pdf"), 1);
  const PdfJob jobs[] = {job::RenderPage{1, 7, 0, 300, 0}, job::Thumbnail{1, 1, 256}};
  for (const PdfJob& job : jobs) {
    SCOPED_TRACE(describe_job(job));
    release_kept_pixel_memory();  // a buffer let go of earlier would serve it without a mapping
    g_refused_pixel_maps = 1;
    const WorkerEvent failed = run(job);
    EXPECT_EQ(g_refused_pixel_maps.load(), 0);
    std::string message;
    if (auto* e = std::get_if<event::RenderFailed>(&failed)) message = e->message;
    if (auto* e = std::get_if<event::ThumbnailFailed>(&failed)) message = e->message;
    EXPECT_EQ(message.rfind(MSG_RENDER_FAILED, 0), 0u) << describe_event(failed);
    EXPECT_GT(message.size(), std::string(MSG_RENDER_FAILED).size());

    const WorkerEvent drawn = run(job);
    EXPECT_TRUE(std::holds_alternative<event::PageImage>(drawn) || std::holds_alternative<event::Thumbnail>(drawn))
        << describe_event(drawn);
  }
}

// A page or thumbnail drawn into a buffer that an earlier one of the same size let go of shows
// its own pixels only: the same as drawn into a new buffer.
TEST_F(DocumentJobs, ABufferLetGoOfShowsOnlyTheNextPage) {
  open_ok(in_dir("sample.pdf"), 1);
  struct Case {
    const char* name;
    PdfJob earlier;  // drawn first, its buffer let go of
    PdfJob next;     // of the same size, with other pixels
  };
  const Case cases[] = {
      {"the page turned upside down", job::RenderPage{1, 1, 0, 600, 0}, job::RenderPage{1, 2, 0, 600, 180}},
      {"a quarter turn and back", job::RenderPage{1, 1, 0, 500, 270}, job::RenderPage{1, 2, 0, 500, 90}},
      {"the red page, then another of its size", job::RenderPage{1, 1, 0, 300, 0}, job::RenderPage{1, 2, 3, 300, 0}},
      {"thumbnails", job::Thumbnail{1, 0, 200}, job::Thumbnail{1, 3, 200}},
  };
  const auto pixels = [](WorkerEvent& e) -> PixelBuffer& {
    if (auto* image = std::get_if<event::PageImage>(&e)) return image->pixels;
    return std::get<event::Thumbnail>(e).pixels;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    release_kept_pixel_memory();
    WorkerEvent fresh = run(c.next);  // into a new buffer
    const PixelBuffer expected = pixels(fresh);
    {
      WorkerEvent earlier = run(c.earlier);
      ASSERT_EQ(pixels(earlier).size(), expected.size());
      ASSERT_FALSE(pixels(earlier) == expected);
    }
    ASSERT_EQ(kept_pixel_memory().mappings, 1u) << "the earlier one's buffer is kept";
    WorkerEvent next = run(c.next);
    EXPECT_EQ(kept_pixel_memory().mappings, 0u) << "and serves the next one";
    EXPECT_TRUE(pixels(next) == expected);
  }
}

TEST(SearchFrame, LongerSideIs8192) {
  EXPECT_EQ(search_frame(595, 842).width, 5789u);  // 5788.77
  EXPECT_EQ(search_frame(595, 842).height, 8192u);
  EXPECT_EQ(search_frame(842, 595).width, 8192u);
  EXPECT_EQ(search_frame(100000, 1).height, 1u);
}

}  // namespace

PAGIX_ENGINE_TEST_MAIN()
