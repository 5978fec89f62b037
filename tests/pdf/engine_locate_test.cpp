// Engine search without a successful binding: the candidate list, the three messages, and
// the worker that answers every job when no engine is bound.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pdf/engine.h"
#include "pdf/engine_locate.h"
#include "pdf/pdf_client.h"
#include "pdf/worker.h"
#include "worker_test_support.h"

using namespace pagix::pdf;
using namespace pagix::pdf::testing;
namespace fs = std::filesystem;

namespace {

// Every load failure message is this prefix followed by the loader's own text, so the tests build
// the expected message as kCannotLoad plus that text.
const std::string kCannotLoad = ENGINE_CANNOT_LOAD_PREFIX;

// A private folder tree for one test, removed afterwards.
struct TempTree {
  // The folder created by mkdtemp; every path the helpers return lies below it, and the destructor
  // deletes it with all its contents.
  fs::path root;
  TempTree() {
    // mkdtemp overwrites the trailing XXXXXX in place, so the pattern must be a writable string
    // buffer, which pattern.data() provides.
    std::string pattern = (fs::temp_directory_path() / "pagix-locate-XXXXXX").string();
    root = mkdtemp(pattern.data());
  }
  ~TempTree() { fs::remove_all(root); }
  std::string path(const std::string& relative) const { return (root / relative).string(); }
  // Copies a fixture file to a relative place, creating the parent folders first and overwriting
  // an earlier copy so a later case can replace it; returns the absolute path.
  std::string put(const std::string& relative, const std::string& source_file) const {
    fs::create_directories((root / relative).parent_path());
    fs::copy_file(source_file, root / relative, fs::copy_options::overwrite_existing);
    return path(relative);
  }
  std::string folder(const std::string& relative) const {
    fs::create_directories(root / relative);
    return path(relative);
  }
};

// Binds through the real loader but records what was tried. Nothing here binds successfully.
struct RecordingBinder {
  std::vector<std::string> tried;
  // The lambda captures this, so the RecordingBinder must outlive the binder it hands out; each
  // path is recorded before the real loader runs, and the loader's result is passed back
  // unchanged.
  EngineBinder binder() {
    return [this](const std::string& path) {
      tried.push_back(path);
      return bind_engine_library(path);
    };
  }
};

}  // namespace

TEST(EngineCandidates, SearchOrderAndTheVariable) {
  TempTree tree;
  const std::string dir = tree.folder("engine");
  // The library file name with a leading slash, appended to each folder to form a candidate path.
  const std::string so = "/" + std::string(ENGINE_LIBRARY_FILE);

  struct Case {
    const char* name;
    std::optional<std::string> variable;
    std::optional<std::string> program;
    std::vector<std::string> paths;
    // Expected flag: the variable is set but is not an absolute path, in which case no candidate
    // is listed at all.
    bool not_absolute;
  };
  // An unset variable yields the program folder, its lib, then the vendor lib and bin under the
  // source root "/src"; an unknown program folder drops the first two. A relative or empty value
  // yields nothing. An absolute existing folder yields the library inside it, and any other
  // absolute value is taken as the file itself.
  const std::vector<Case> cases = {
      {"unset: program folder, its lib, then vendor lib and bin",
       std::nullopt, "/opt/pagix", {"/opt/pagix" + so, "/opt/pagix/lib" + so,
        "/src/vendor/pdfium/linux-x64/lib" + so, "/src/vendor/pdfium/linux-x64/bin" + so}, false},
      {"unset, program folder unknown", std::nullopt, std::nullopt,
       {"/src/vendor/pdfium/linux-x64/lib" + so, "/src/vendor/pdfium/linux-x64/bin" + so}, false},
      {"relative value", std::string("lib/libpdfium.so"), "/opt/pagix", {}, true},
      {"empty value", std::string(""), "/opt/pagix", {}, true},
      {"absolute folder", dir, "/opt/pagix", {dir + so}, false},
      {"absolute file", std::string("/x/custom.so"), "/opt/pagix", {"/x/custom.so"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EngineCandidates got = engine_candidates(c.variable, c.program, "/src");
    EXPECT_EQ(got.paths, c.paths);
    EXPECT_EQ(got.path_variable_not_absolute, c.not_absolute);
  }
}

TEST(EngineCandidates, ProgramFolderIsThisTestsFolder) {
  // The program folder is the folder of the running binary, which for this test is the test build
  // folder.
  EXPECT_EQ(program_folder(), fs::path(PAGIX_TEST_BINARY_DIR).string());
}

TEST(EngineLocate, MessagesWhenNothingBinds) {
  TempTree tree;
  const std::string program = tree.folder("app");
  const std::string root = tree.folder("src");
  const std::string garbage_next_to_program = "app/" + std::string(ENGINE_LIBRARY_FILE);
  const std::string in_lib = "app/lib/" + std::string(ENGINE_LIBRARY_FILE);

  // The loader's own text for a file, as the binding reports it.
  auto loader_text = [](const std::string& path) { return bind_engine_library(path).value_or("<bound>"); };

  {
    // A relative or empty variable is reported even though a loadable-looking file sits next to
    // the program, and the binder is never called.
    SCOPED_TRACE("relative variable: nothing is tried, not even the program folder");
    tree.put(garbage_next_to_program, FAKE_PDFIUM_GARBAGE_PATH);
    RecordingBinder rec;
    EXPECT_EQ(bind_engine_candidates(engine_candidates(std::string("pdfium"), program, root), rec.binder()),
              MSG_ENGINE_PATH_NOT_ABSOLUTE);
    EXPECT_EQ(bind_engine_candidates(engine_candidates(std::string(""), program, root), rec.binder()),
              MSG_ENGINE_PATH_NOT_ABSOLUTE);
    EXPECT_TRUE(rec.tried.empty());
    // Removed so the later cases start without a file next to the program.
    fs::remove(tree.path(garbage_next_to_program));
  }
  {
    SCOPED_TRACE("absolute variable naming nothing");
    RecordingBinder rec;
    // An absolute path naming no file is reported as not found without calling the binder.
    EXPECT_EQ(bind_engine_candidates(engine_candidates(tree.path("missing/libpdfium.so"), program, root),
                                     rec.binder()),
              MSG_ENGINE_NOT_FOUND);
    EXPECT_TRUE(rec.tried.empty());
  }
  {
    SCOPED_TRACE("unset, nothing anywhere; a folder named like the library is skipped");
    // A folder carrying the library's file name in app/lib is not passed to the binder, so with
    // nothing else present the result is not found.
    tree.folder(in_lib);
    RecordingBinder rec;
    EXPECT_EQ(bind_engine_candidates(engine_candidates(std::nullopt, program, root), rec.binder()),
              MSG_ENGINE_NOT_FOUND);
    EXPECT_TRUE(rec.tried.empty());
    fs::remove(tree.path(in_lib));
  }
  {
    SCOPED_TRACE("broken file next to the program and nothing else");
    // With one broken file next to the program, it is the only candidate tried and the message is
    // the prefix plus the loader's text for that file.
    const std::string broken = tree.put(garbage_next_to_program, FAKE_PDFIUM_GARBAGE_PATH);
    RecordingBinder rec;
    const auto message = bind_engine_candidates(engine_candidates(std::nullopt, program, root), rec.binder());
    // Binds again directly, outside the recorder; "<bound>" stands for a successful binding and
    // would make the comparison fail.
    const std::string text = loader_text(broken);
    EXPECT_NE(text.find(broken), std::string::npos) << text;  // the loader names the file
    EXPECT_EQ(message, kCannotLoad + text);
    EXPECT_EQ(rec.tried, std::vector<std::string>{broken});
  }
  {
    SCOPED_TRACE("the last failing candidate is the one reported");
    // Now the broken file next to the program and a file in lib lacking an export are both tried,
    // and the message comes from the later one, in lib.
    const std::string lacking = tree.put(in_lib, FAKE_PDFIUM_MISSING_EXPORT_PATH);
    RecordingBinder rec;
    const auto message = bind_engine_candidates(engine_candidates(std::nullopt, program, root), rec.binder());
    const std::string text = loader_text(lacking);
    EXPECT_NE(text.find("FPDFText_GetRect"), std::string::npos) << text;
    EXPECT_EQ(message, kCannotLoad + text);
    EXPECT_EQ(rec.tried.size(), 2u);
  }
  // No case in this test leaves an engine bound.
  EXPECT_FALSE(engine_bound());
}

// A worker given a failure message answers each job with its failure event carrying that message
// and the job's own identifiers; closing a document is answered as closed.
TEST(MissingEngine, EveryKindGetsItsFailureWithTheJobsIdentifiers) {
  const std::string message = MSG_ENGINE_NOT_FOUND;
  EventChannel channel = make_event_channel();
  std::promise<void> finished;
  auto done = finished.get_future();
  {
    PdfClient client = start_worker_thread(std::move(channel.sender), [&](JobReceiver jobs, EventSender events) {
      run_pdf_worker(std::move(jobs), std::move(events), message, nullptr);
      // Set only after run_pdf_worker returns, so waiting on done waits for the worker loop to
      // end.
      finished.set_value();
    });
    for (const PdfJob& job : std::vector<PdfJob>{job::RenderPage{4, 11, 2, 800, 90},
                                                 job::Open{"/tmp/a.pdf", std::string("pw"), 5},
                                                 job::PageSizes{{0, 1, 2}, 5, 12},
                                                 job::Thumbnail{5, 3, 120},
                                                 job::Search{"word", 5, 13},
                                                 job::CloseDocument{5},
                                                 job::RenderPage{5, 14, 7, 800, 0}}) {
      ASSERT_TRUE(client.try_send(job).sent());
    }
    client.send_shutdown();
    // Behind the shutdown: queued or refused, depending on how far the worker got, but never answered.
    (void)client.try_send(job::Thumbnail{5, 9, 120});
    // Once the worker has ended, a send is refused with the worker-ended text.
    done.wait();
    EXPECT_EQ(send_failure_text(client.try_send(job::CloseDocument{5})), MSG_WORKER_ENDED);
  }
  const std::string m = " message=" + message;
  // Answered in arrival order, without replacement or priorities.
  EXPECT_EQ(events_until_end(channel.receiver),
            (std::vector<std::string>{"RenderFailed gen=4 serial=11 page=2" + m,
                                      "OpenFailed gen=5" + m,
                                      "PageSizesFailed gen=5 request=12" + m,
                                      "ThumbnailFailed gen=5 page=3" + m,
                                      "SearchFailed gen=5 search=13" + m,
                                      "DocumentClosed gen=5",
                                      "RenderFailed gen=5 serial=14 page=7" + m}));
}

TEST(MissingEngine, EndsWhenTheHandleIsReleasedAndWhenAnswersAreLost) {
  for (const bool lose_answers : {false, true}) {
    SCOPED_TRACE(lose_answers ? "answers lost" : "handle released");
    EventChannel channel = make_event_channel();
    std::promise<void> finished;
    auto done = finished.get_future();
    PdfClient client = start_worker_thread(std::move(channel.sender), [&](JobReceiver jobs, EventSender events) {
      run_pdf_worker(std::move(jobs), std::move(events), std::string(MSG_ENGINE_NOT_FOUND), nullptr);
      finished.set_value();
    });
    if (lose_answers) {
      // Dropping the receiver makes every answer the worker sends go nowhere.
      channel.receiver.reset();
      // A lost document-closed answer is ignored; a lost failure ends the worker.
      ASSERT_TRUE(client.try_send(job::CloseDocument{1}).sent());
      ASSERT_TRUE(client.try_send(job::Open{"/tmp/a.pdf", std::nullopt, 1}).sent());
    } else {
      // Replacing the client with one holding an empty sender releases the only job handle, and
      // the worker ends once it sees no more jobs can come.
      client = PdfClient(JobSender(), std::nullopt);
    }
    done.wait();
    if (lose_answers) {
      EXPECT_EQ(send_failure_text(client.try_send(job::CloseDocument{1})), MSG_WORKER_ENDED);
    }
  }
}

TEST(MissingEngine, WorkerStartedForRealReportsARelativeVariable) {
  // The last argument 1 overwrites any value already set, so start_pdf_worker sees this relative
  // path.
  ASSERT_EQ(setenv(ENGINE_PATH_VARIABLE, "vendor/pdfium", 1), 0);
  EventChannel channel = make_event_channel();
  {
    PdfClient client = start_pdf_worker(std::move(channel.sender));
    ASSERT_TRUE(client.try_send(job::Open{"/tmp/a.pdf", std::nullopt, 2}).sent());
    // Blocks until the worker's first answer arrives.
    auto answer = channel.receiver.receive();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(event_text(*answer), "OpenFailed gen=2 message=" + std::string(MSG_ENGINE_PATH_NOT_ABSOLUTE));
  }
  // Leaving the block destroyed the client, so the worker ended without sending anything more.
  EXPECT_TRUE(events_until_end(channel.receiver).empty());  // the released handle ended it
  EXPECT_FALSE(engine_bound());
  // Cleared so later tests in this process do not inherit the relative value.
  unsetenv(ENGINE_PATH_VARIABLE);
}
