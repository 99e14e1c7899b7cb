#include "frm_mset.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    Tfrm_mset frm_mset;
    if (const std::optional<QString> profile = ProfileArgument(app.arguments()))
        frm_mset.OpenStartProfile(*profile);
    frm_mset.show();
    return app.exec();
}
