/*
 * Maps a typed port name to a device path by trimming it, then testing for an absolute path, a COM
 * number and a plain name in turn.
 */
#include "port_name.h"

#include "blank.h"

#include <QStringView>

using namespace kv73;

namespace {

QStringView Trimmed(QStringView text)
{
    while (!text.isEmpty() && IsBlank(text.front().unicode()))
        text = text.sliced(1);
    // Only the view shrinks; the caller's string is untouched.
    while (!text.isEmpty() && IsBlank(text.back().unicode()))
        text.chop(1);
    return text;
}

#ifndef Q_OS_WIN
// N of "comN", or 0 when the name is not of that form.
unsigned ComNumber(QStringView name)
{
    constexpr QStringView prefix = u"com";
    if (!name.startsWith(prefix, Qt::CaseInsensitive))
        return 0;
    const QStringView digits = name.sliced(prefix.size());
    if (digits.isEmpty() || digits.front() == u'0')
        return 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    bool ok = false;
    const unsigned number = digits.toUInt(&ok);
    // A number too large for unsigned counts as no COM name, as do "com0" and "com01", which end
    // up as "/dev/com0" and "/dev/com01".
    return ok ? number : 0;
}
#endif

} // namespace

QString PortDevicePath(const QString& name)
{
    const QStringView trimmed = Trimmed(name);
#ifdef Q_OS_WIN
    return trimmed.toString();
#else
    if (trimmed.isEmpty() || trimmed.startsWith(u'/'))
        return trimmed.toString();
    // Zero means no match, so number - 1 cannot wrap around.
    if (const unsigned number = ComNumber(trimmed))
        return QStringLiteral("/dev/ttyS%1").arg(number - 1);
    return QStringLiteral("/dev/") + trimmed.toString();
#endif
}
