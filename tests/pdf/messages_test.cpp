/*
 * Checks the text and field helpers for jobs: describe_job prints an Open job with every password
 * replaced by a redaction mark, and job_generation reads the generation from each job kind, giving
 * none for a shutdown.
 */
#include <gtest/gtest.h>

#include "pdf/messages.h"

using namespace pagix::pdf;

TEST(Messages, JobPrinterNeverShowsThePassword) {
  PdfJob open = job::Open{"/tmp/secret.pdf", std::string("hunter2"), 3};
  const std::string text = describe_job(open);
  EXPECT_EQ(text.find("hunter2"), std::string::npos);
  EXPECT_NE(text.find("<redacted>"), std::string::npos);

  // An Open job that carries both a raw password and a prepared one: no fragment of either may
  // appear, and the prepared field is printed as redacted.
  PdfJob both = job::Open{"/tmp/secret.pdf", std::string("S\xC2\xAASL\xC2\xADprep"), 3, std::string("SaSLprep")};
  const std::string both_text = describe_job(both);
  EXPECT_EQ(both_text.find("SaSL"), std::string::npos);
  EXPECT_EQ(both_text.find("prep,"), std::string::npos);
  EXPECT_NE(both_text.find("prepared_password=<redacted>"), std::string::npos);
}

TEST(Messages, GenerationOfEveryJobKind) {
  EXPECT_EQ(job_generation(job::RenderPage{9, 1, 0, 100, 0}), 9u);
  EXPECT_EQ(job_generation(job::CloseDocument{4}), 4u);
  // A shutdown belongs to no document, so it has no generation and the optional stays empty.
  EXPECT_FALSE(job_generation(job::Shutdown{}).has_value());
}
