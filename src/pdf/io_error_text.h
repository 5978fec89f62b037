#pragma once
// The wording of an input/output error number for the "{}" of "PDF를 열 수 없습니다: {}": the
// window is Korean, so the numbers that opening and reading a file can meet have texts of
// our own; any other keeps the C library's.

#include <string>

namespace pagix::pdf {

std::string io_error_text(int error);

}  // namespace pagix::pdf
