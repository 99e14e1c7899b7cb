#include "frm_mset.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    Tfrm_mset frm_mset;
    frm_mset.show();
    return app.exec();
}
