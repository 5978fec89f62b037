#pragma once
// Real input for tests that run the viewer on an X server (under xvfb-run): xdotool sends key
// and pointer events through the server's test extension, as a keyboard and a mouse would.

#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace pagix::xinput {

// Fails the running test when xdotool cannot do what it was asked.
inline void xdotool(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("xdotool"), arguments);
  QVERIFY2(process.waitForFinished(10000), "xdotool did not finish");
  QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
           qPrintable(QStringLiteral("xdotool %1: %2").arg(arguments.join(' '), QString::fromLocal8Bit(process.readAllStandardError()))));
}

// The X window that has the input focus, as the server says; 0 when it cannot be read. Without a
// window manager a press on a window makes the toolkit ask the server for the focus, so keys sent
// right after it may still go to the window pressed.
inline WId x_input_focus() {
  QProcess process;
  process.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
  if (!process.waitForFinished(10000) || process.exitCode() != 0) return 0;
  return process.readAllStandardOutput().trimmed().toULongLong();
}

inline bool key_scope_has_focus(QQuickWindow& window) {
  auto* scope = window.property("keyScope").value<QQuickItem*>();
  return scope && scope->hasActiveFocus();
}

}  // namespace pagix::xinput
