// The worker as the controller drives it: PdfClient, the channels and the real engine found
// through PAGIX_PDFIUM_PATH, on documents made here.
#include <unistd.h>

#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "pdf/channel.h"
#include "pdf/pdf_client.h"
#include "test_documents.h"

namespace fs = std::filesystem;
using namespace pagix::pdf;
namespace docs = pagix::testdocs;

namespace {

fs::path g_dir;
std::string in_dir(const std::string& name) { return (g_dir / name).string(); }

class WorkerEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/pagix-e2e-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    g_dir = pattern;
    ASSERT_TRUE(docs::write_sample_pdf(in_dir("sample.pdf")));
    ASSERT_TRUE(docs::write_text_pages_pdf(in_dir("long.pdf"), 300));
    ASSERT_TRUE(docs::write_file(in_dir("zero.pdf"), docs::zero_page_pdf()));
    ASSERT_TRUE(docs::write_file(in_dir("garbage.pdf"), "this is not a PDF at all\n"));
    std::string sample = docs::read_file(in_dir("sample.pdf"));
    ASSERT_TRUE(docs::write_file(in_dir("truncated.pdf"), sample.substr(0, sample.size() / 3)));
    ::setenv("PAGIX_PDFIUM_PATH", PAGIX_SOURCE_ROOT "/vendor/pdfium/linux-x64/lib", 1);
  }
  static void TearDownTestSuite() { fs::remove_all(g_dir); }


  void SetUp() override {
    EventChannel channel = make_event_channel();
    events = std::make_unique<EventReceiver>(std::move(channel.receiver));
    client = std::make_unique<PdfClient>(start_pdf_worker(std::move(channel.sender)));
    ASSERT_FALSE(client->start_error().has_value());
  }

  WorkerEvent next() {
    std::optional<WorkerEvent> e = events->receive();
    if (!e) throw std::runtime_error("the worker ended");
    return std::move(*e);
  }

  void send(PdfJob job) { ASSERT_TRUE(client->try_send(std::move(job)).sent()); }

  std::unique_ptr<EventReceiver> events;
  std::unique_ptr<PdfClient> client;
};

TEST_F(WorkerEndToEnd, OpenRenderSearchAndClose) {
  send(job::Open{in_dir("sample.pdf"), std::nullopt, 1});
  WorkerEvent opened = next();
  ASSERT_TRUE(std::holds_alternative<event::Opened>(opened)) << describe_event(opened);
  EXPECT_EQ(std::get<event::Opened>(opened).page_count, docs::SAMPLE_PAGE_COUNT);

  send(job::RenderPage{1, 3, 0, 500, 90});
  WorkerEvent image = next();
  ASSERT_TRUE(std::holds_alternative<event::PageImage>(image)) << describe_event(image);
  const auto& page = std::get<event::PageImage>(image);
  EXPECT_EQ(page.width, 500u);
  EXPECT_EQ(page.pixels.size(), size_t{page.width} * page.height * 4);
  EXPECT_FALSE(page.chars.empty());

  send(job::Search{"hello", 1, 5});
  std::vector<uint32_t> pages;
  for (;;) {
    WorkerEvent e = next();
    ASSERT_TRUE(std::holds_alternative<event::SearchHits>(e)) << describe_event(e);
    auto& hits = std::get<event::SearchHits>(e);
    EXPECT_EQ(hits.search_id, 5u);
    for (const auto& hit : hits.hits) pages.push_back(hit.page);
    if (hits.finished) break;
  }
  EXPECT_EQ(pages, (std::vector<uint32_t>{0, 3}));

  send(job::CloseDocument{1});
  EXPECT_TRUE(std::holds_alternative<event::DocumentClosed>(next()));
}

// Bad files get their message and the worker goes on serving the next job.
TEST_F(WorkerEndToEnd, BrokenFilesGetTheirMessageAndTheWorkerGoesOn) {
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"garbage.pdf", "손상되었거나 지원하지 않는 PDF 형식입니다."},
      {"truncated.pdf", nullptr},  // the engine may still read some of it; it must answer
      {"zero.pdf", "페이지가 없는 PDF입니다."},
  };
  uint64_t generation = 10;
  for (const auto& c : cases) {
    send(job::Open{in_dir(c.file), std::nullopt, ++generation});
    WorkerEvent e = next();
    EXPECT_EQ(std::visit([](const auto& x) { return x.generation; }, e), generation) << c.file;
    if (c.message != nullptr) {
      ASSERT_TRUE(std::holds_alternative<event::OpenFailed>(e)) << c.file << ": " << describe_event(e);
      EXPECT_EQ(std::get<event::OpenFailed>(e).message, c.message) << c.file;
    } else {
      EXPECT_TRUE(std::holds_alternative<event::OpenFailed>(e) || std::holds_alternative<event::Opened>(e))
          << c.file << ": " << describe_event(e);
    }
  }
  send(job::Open{in_dir("sample.pdf"), std::nullopt, ++generation});
  EXPECT_TRUE(std::holds_alternative<event::Opened>(next()));
}

// Every page of the long document has hits, so each search step sends one event. A render
// sent while the search runs waits for the page in progress only; events already on their
// way when it was sent add to the count, and a busy machine may hold this thread back
// between the drain and the send, so the bound leaves room for that. The exact rule (not one
// page more) is shown with the scriptable engine.
TEST_F(WorkerEndToEnd, RenderDuringALongSearchIsAnsweredWithinOnePage) {
  send(job::Open{in_dir("long.pdf"), std::nullopt, 1});
  ASSERT_TRUE(std::holds_alternative<event::Opened>(next()));
  send(job::Search{"fox", 1, 1});
  WorkerEvent first = next();
  ASSERT_TRUE(std::holds_alternative<event::SearchHits>(first)) << describe_event(first);
  for (const WorkerEvent& e : events->drain()) ASSERT_TRUE(std::holds_alternative<event::SearchHits>(e));

  send(job::RenderPage{1, 9, 150, 800, 0});
  int batches_before_image = 0;
  for (;;) {
    WorkerEvent e = next();
    if (std::holds_alternative<event::PageImage>(e)) break;
    ASSERT_TRUE(std::holds_alternative<event::SearchHits>(e)) << describe_event(e);
    ASSERT_FALSE(std::get<event::SearchHits>(e).finished) << "the search ended before the render ran";
    ++batches_before_image;
  }
  EXPECT_LE(batches_before_image, 8);
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);  // QPdfWriter needs it
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
