#include "tool_tip.h"

#include <QTextDocument>

namespace {

constexpr QChar ZeroWidthSpace(0x200B);
constexpr int LongestLine = 80;
constexpr int LongestUnbrokenRun = 40;

bool HasLongLine(const QString& text)
{
    for (const QStringView line : QStringView(text).split(u'\n')) {
        if (line.size() > LongestLine)
            return true;
    }
    return false;
}

} // namespace

// A rich-text tooltip wraps its lines, and Qt narrows it until it is about
// as high as wide; short lines are kept whole instead.
QString ToolTipText(const QString& plain)
{
    if (plain.isEmpty())
        return {};
    if (!HasLongLine(plain))
        return Qt::convertFromPlainText(plain, Qt::WhiteSpacePre);
    // A zero-width space is where a line may break without showing anything.
    QString breakable;
    int run = 0;
    for (QChar c : plain) {
        breakable += c;
        run = c.isSpace() ? 0 : run + 1;
        if (c == u'/' || run == LongestUnbrokenRun) {
            breakable += ZeroWidthSpace;
            run = 0;
        }
    }
    return Qt::convertFromPlainText(breakable, Qt::WhiteSpaceNormal);
}
