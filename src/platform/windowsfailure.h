#pragma once

#include <QString>

namespace Platform {

// How the log names a Windows call that failed: the call and the error code it gave, which
// Microsoft's documentation lists ("System Error Codes").
inline QString windowsFailure(const QString &call, unsigned long error)
{
    return QStringLiteral("%1 failed with error %2").arg(call).arg(error);
}

// The same for a call that answers with an HRESULT, which the documentation writes in hexadecimal:
// "failed with error 0x80070005".
inline QString windowsResultFailure(const QString &call, long result)
{
    return QStringLiteral("%1 failed with error 0x%2")
        .arg(call)
        .arg(quint32(result), 8, 16, QLatin1Char('0'));
}

} // namespace Platform
