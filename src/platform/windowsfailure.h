#pragma once

#include <QString>

namespace Platform {

// How the log names a Windows call that failed: the call and the error code it gave, which
// Microsoft's documentation lists ("System Error Codes").
inline QString windowsFailure(const QString &call, unsigned long error)
{
    return QStringLiteral("%1 failed with error %2").arg(call).arg(error);
}

} // namespace Platform
