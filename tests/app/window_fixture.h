// A freshly created window, shown on the offscreen platform, with its
// controls found by object name.
#pragma once

#include "frm_mset.h"
#include "lamp_shape.h"
#include "my_status_bar.h"
#include "tedit.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A widget's tooltip as the user reads it: without markup and without the
// invisible places where its lines may break.
inline QString PlainToolTip(const QWidget& widget)
{
    QTextDocument document;
    document.setHtml(widget.toolTip());
    return document.toPlainText().remove(QChar(0x200B));
}

template <class Window = Tfrm_mset> class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(qApp, nullptr);
        window_ = std::make_unique<Window>();
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

    void TearDown() override { window_.reset(); }

    template <class T = QWidget> T* Find(const char* name) const
    {
        T* child = window_->template findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    TEdit* Edit(const char* name) const { return Find<TEdit>(name); }
    QComboBox* PortBox() const { return Find<QComboBox>("cbox_com"); }
    LampShape* Lamp(const char* name) const { return Find<LampShape>(name); }
    QLabel* MessagePanel() const { return Find<TMYStatusBar>("MYSbar")->MessagePanel(); }
    QTimer* Timer(const char* name) const { return Find<QTimer>(name); }

    std::unique_ptr<Window> window_;
};

// Runs the event loop until `done` holds or `ms` have passed. Unlike
// QTest::qWaitFor, which sleeps 10 ms between rounds, it handles each event
// as it comes, so a round trip over a port costs no more than it would in the
// running program.
template <class Predicate> bool WaitUntil(Predicate done, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.hasExpired(ms))
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Types the name where the dialog has its focus, its file name box, and
// confirms it.
inline void TypeFileName(QFileDialog& dialog, const QString& file)
{
    auto* box = qobject_cast<QLineEdit*>(dialog.focusWidget());
    ASSERT_NE(box, nullptr);
    box->setText(file);
    static_cast<QDialog&>(dialog).accept(); // public there
    if (dialog.isVisible()) {
        ADD_FAILURE() << "the dialog did not take " << file.toStdString();
        dialog.reject();
    }
}

// Runs `act` on the modal widget of type T once it is up (a file dialog or a
// message box opened by a click). After a few seconds without one it fails
// and closes whatever modal widget is up, so that the click returns.
template <class T> void WhenModal(std::function<void(T*)> act, int triesLeft = 300)
{
    QTimer::singleShot(10, [act, triesLeft] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* wanted = qobject_cast<T*>(modal)) {
            act(wanted);
        } else if (triesLeft > 0) {
            WhenModal<T>(act, triesLeft - 1);
        } else {
            ADD_FAILURE() << "no " << T::staticMetaObject.className() << " came up";
            if (modal)
                modal->close();
        }
    });
}
