// Opens a password-protected PDF in the real program on a virtual X server and answers
// its password prompt with real key events: a wrong password first, which must bring a
// fresh prompt, then the right one, which must end on the first page drawn.
//
// The program is watched only from outside: through its window's pixels (the prompt's
// dimmed backdrop, its white card, the focus ring of its "문서 열기" button, and the red
// rectangle that the sample document's first page carries) and its title.
//
//   password_end_to_end <pagix-viewer>   (run under xvfb-run)

#include <QColor>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "test_documents.h"

namespace {

constexpr int WAIT_MS = 30000;

QProcess* g_viewer = nullptr;

[[noreturn]] void fail(const QString& what) {
  std::fprintf(stderr, "FAIL: %s\n", qPrintable(what));
  if (g_viewer) g_viewer->kill();
  std::fflush(stderr);
  std::_Exit(1);
}

QString xdotool(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("xdotool"), arguments);
  if (!process.waitForFinished(WAIT_MS) || process.exitStatus() != QProcess::NormalExit)
    fail("xdotool " + arguments.join(' '));
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The window's pixels as the X server has them.
QImage grab(WId window) {
  return QGuiApplication::primaryScreen()->grabWindow(window).toImage().convertToFormat(QImage::Format_RGB32);
}

bool near(QRgb pixel, QColor wanted, int tolerance = 24) {
  return std::abs(qRed(pixel) - wanted.red()) <= tolerance && std::abs(qGreen(pixel) - wanted.green()) <= tolerance &&
         std::abs(qBlue(pixel) - wanted.blue()) <= tolerance;
}

// What the prompt shows, read from fixed places of its centred 390 x 225 card.
struct Look {
  bool dimmed = false;       // the window's own background under the backdrop
  bool card = false;         // the card's white top strip
  bool ring = false;         // the open button's focus ring (its right edge, half-way down)
  int red = 0;               // pixels of the first page's red rectangle (every second one)
};

Look look(const QImage& image) {
  Look out;
  if (image.width() < 400 || image.height() < 400) return out;
  // A spot of the left rail between its buttons shows the window background.
  out.dimmed = near(image.pixel(30, image.height() / 2), QColor(98, 105, 114));
  const int cardX = (image.width() - 390) / 2;
  const int cardY = (image.height() - 225) / 2;
  out.card = near(image.pixel(cardX + 200, cardY + 8), QColor(255, 255, 255), 4) &&
             near(image.pixel(cardX + 300, cardY + 12), QColor(255, 255, 255), 4);
  out.ring = near(image.pixel(cardX + 27 + 336 - 1, cardY + 225 - 27 - 16), QColor(139, 131, 182), 40);
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2)
      if (near(image.pixel(x, y), QColor(255, 0, 0), 30)) ++out.red;
  return out;
}

void waitFor(WId window, const char* what, const std::function<bool(const Look&)>& condition) {
  QDeadlineTimer deadline(WAIT_MS);
  while (!deadline.hasExpired()) {
    if (condition(look(grab(window)))) return;
    QThread::msleep(20);
  }
  grab(window).save(QStringLiteral("password_end_to_end_failure.png"));
  fail(QStringLiteral("timed out waiting for: %1 (last frame in password_end_to_end_failure.png)").arg(what));
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  if (argc < 2) fail("usage: password_end_to_end <pagix-viewer>");

  QTemporaryDir dir;
  const QString plain = dir.filePath(QStringLiteral("sample.pdf"));
  const QString locked = dir.filePath(QStringLiteral("locked.pdf"));
  if (!pagix::testdocs::write_sample_pdf(plain.toStdString())) fail("cannot write the sample document");
  if (QProcess::execute(QStringLiteral("qpdf"), {"--encrypt", "pagix-user", "pagix-owner", "256", "--", plain, locked}) != 0)
    fail("qpdf --encrypt");

  QProcess viewer;
  g_viewer = &viewer;
  viewer.setProcessChannelMode(QProcess::ForwardedChannels);
  viewer.start(QString::fromLocal8Bit(argv[1]), {locked});
  if (!viewer.waitForStarted(WAIT_MS)) fail("the viewer does not start");

  // Its window, found by title; with no window manager it has to be given the focus.
  QString id;
  QDeadlineTimer deadline(WAIT_MS);
  while (id.isEmpty() && !deadline.hasExpired()) {
    QProcess search;
    search.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Pagix Viewer$"});
    search.waitForFinished(WAIT_MS);
    id = QString::fromUtf8(search.readAllStandardOutput()).split('\n').value(0).trimmed();
    if (id.isEmpty()) QThread::msleep(50);
  }
  if (id.isEmpty()) fail("no viewer window");
  const WId window = id.toULongLong();

  waitFor(window, "the password prompt", [](const Look& l) { return l.dimmed && l.card && !l.ring; });
  xdotool({"windowfocus", "--sync", id});

  // A wrong password, submitted from the open button so that the old prompt keeps a
  // focus ring until it goes: a prompt without one is then the new prompt.
  xdotool({"type", "--delay", "20", "wrong-password"});
  xdotool({"key", "--delay", "20", "Tab", "Tab"});
  waitFor(window, "the focus ring on 문서 열기", [](const Look& l) { return l.dimmed && l.card && l.ring; });
  xdotool({"key", "space"});
  waitFor(window, "a fresh password prompt", [](const Look& l) { return l.dimmed && l.card && !l.ring; });

  // The right one, with Enter in the field that the new prompt has focused.
  xdotool({"type", "--delay", "20", "pagix-user"});
  xdotool({"key", "Return"});
  waitFor(window, "the first page drawn", [](const Look& l) { return !l.dimmed && l.red > 400; });
  QDeadlineTimer opened(WAIT_MS);
  while (xdotool({"getwindowname", id}) != QStringLiteral("locked.pdf — Pagix Viewer")) {
    if (opened.hasExpired()) fail("window title: " + xdotool({"getwindowname", id}));
    QThread::msleep(20);
  }

  viewer.kill();
  viewer.waitForFinished(WAIT_MS);
  std::printf("PASS: a wrong password brought a fresh prompt, the right one drew the first page\n");
  return 0;
}
