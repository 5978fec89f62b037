#pragma once
// main() of a GoogleTest program that drives the real engine from the vendor folder on
// documents it writes with QPdfWriter (which needs a QGuiApplication for its font database).

#include <QGuiApplication>
#include <cstdio>
#include <gtest/gtest.h>

#include "pdf/engine.h"

#define PAGIX_ENGINE_TEST_MAIN()                                                                    \
  int main(int argc, char** argv) {                                                                 \
    QGuiApplication app(argc, argv);                                                                \
    ::testing::InitGoogleTest(&argc, argv);                                                         \
    if (const auto error =                                                                          \
            pagix::pdf::bind_engine_library(PAGIX_SOURCE_ROOT "/vendor/pdfium/linux-x64/lib/libpdfium.so")) { \
      std::fprintf(stderr, "cannot bind the engine: %s\n", error->c_str());                        \
      return 1;                                                                                     \
    }                                                                                               \
    return RUN_ALL_TESTS();                                                                         \
  }
