/*
 * Maps the error numbers that opening and reading a file can meet to Korean texts. Any other
 * number falls back to std::strerror's wording.
 */
#include "pdf/io_error_text.h"

#include <cerrno>
#include <cstring>

namespace pagix::pdf {

std::string io_error_text(int error) {
  switch (error) {
    case EACCES: return "파일에 접근할 권한이 없습니다.";
    case EPERM: return "허용되지 않은 작업입니다.";
    case ENOENT: return "파일이나 폴더가 없습니다.";
    case EISDIR: return "파일이 아니라 폴더입니다.";
    case ELOOP: return "심볼릭 링크가 너무 여러 번 이어집니다.";
    case ENAMETOOLONG: return "파일 이름이나 경로가 너무 깁니다.";
    case EIO: return "입출력 오류가 발생했습니다.";
    case EMFILE: return "이 프로그램이 연 파일이 너무 많습니다.";
    case ENFILE: return "시스템에 열린 파일이 너무 많습니다.";
    case ENOMEM: return "메모리가 부족합니다.";
    case EROFS: return "읽기 전용 파일 시스템입니다.";
    default: return std::strerror(error);
  }
}

}  // namespace pagix::pdf
