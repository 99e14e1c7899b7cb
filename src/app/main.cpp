#include "frm_mset.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

using namespace kv73;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setDesktopFileName(QStringLiteral("kv73config"));
    QIcon icon;
    const QDir icons(QStringLiteral(":/icons"));
    for (const QString& name : icons.entryList())
        icon.addFile(icons.filePath(name));
    QApplication::setWindowIcon(icon);
    Tfrm_mset frm_mset;
    if (const std::optional<QString> profile = ProfileArgument(app.arguments()))
        frm_mset.OpenStartProfile(*profile);
    frm_mset.show();
    return app.exec();
}
