#pragma once
// main() of a Qt test that runs the real viewer, in a widget application as the program does.
// A worker may still be busy when the tests end: leave without static destructors, as the
// program does. The test object goes first, so that its temporary folders are removed: _exit
// alone would leave them in the temporary folder after every run.

#include <QApplication>
#include <QtTest>

#include "app/process_end.h"

#define PAGIX_VIEWER_TEST_MAIN(TestClass)                    \
  int main(int argc, char** argv) {                          \
    QApplication application(argc, argv);                    \
    int status = 0;                                          \
    {                                                        \
      TestClass test;                                        \
      status = QTest::qExec(&test, argc, argv);              \
    }                                                        \
    pagix::app::end_process(status);                         \
  }
