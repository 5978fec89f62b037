/*
 * Reports the Qt version loaded at run time, as qVersion() gives it.
 */
#include "toolkit_info.h"

#include <QtGlobal>

QString ToolkitInfo::version() const { return QString::fromLatin1(qVersion()); }
