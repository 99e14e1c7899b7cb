#include "tool_tip.h"

#include <QTextDocument>

namespace {

constexpr QChar ZeroWidthSpace(0x200B);
constexpr int LongestUnbrokenRun = 40;

} // namespace

QString ToolTipText(const QString& plain)
{
    if (plain.isEmpty())
        return {};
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
