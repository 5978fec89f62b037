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

inline bool key_scope_has_focus(QQuickWindow& window) {
  auto* scope = window.property("keyScope").value<QQuickItem*>();
  return scope && scope->hasActiveFocus();
}

}  // namespace pagix::xinput
