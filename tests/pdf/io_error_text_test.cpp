#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "pdf/io_error_text.h"

using pagix::pdf::io_error_text;

// The numbers that opening and reading a file meet read in Korean; any other keeps the C
// library's wording rather than a made-up one.
TEST(IoErrorText, KoreanForWhatOpeningAndReadingMeet) {
  struct Case {
    int error;
    const char* text;
  };
  const Case cases[] = {
      {EACCES, "파일에 접근할 권한이 없습니다."},
      {EPERM, "허용되지 않은 작업입니다."},
      {ENOENT, "파일이나 폴더가 없습니다."},
      {EISDIR, "파일이 아니라 폴더입니다."},
      {ELOOP, "심볼릭 링크가 너무 여러 번 이어집니다."},
      {ENAMETOOLONG, "파일 이름이나 경로가 너무 깁니다."},
      {EIO, "입출력 오류가 발생했습니다."},
      {EMFILE, "이 프로그램이 연 파일이 너무 많습니다."},
      {ENFILE, "시스템에 열린 파일이 너무 많습니다."},
      {ENOMEM, "메모리가 부족합니다."},
      {EROFS, "읽기 전용 파일 시스템입니다."},
      {EXDEV, std::strerror(EXDEV)},
      {ETXTBSY, std::strerror(ETXTBSY)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(io_error_text(c.error), c.text);
  }
}
