// The question before unsaved edits are lost, as the Qt window asks it:
// closing the window, "Laste inn profil " and "Lese Innstillinger". When it
// is asked is the window model's (tests/window).
#include "memory_map.h"
#include "window_fixture.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <string>

using namespace kv73;

namespace {

// A port that cannot be opened: an upload start shows "Com Is Error".
constexpr const char* NoPort = "/nonexistent/kv73-port";

// What a user does that would lose the edits, and how to tell that it went on.
struct LosingAction {
    const char* name;
    std::function<void(Tfrm_mset&)> act;
    std::function<bool(const Tfrm_mset&)> wentOn;
};

std::vector<LosingAction> LosingActions(const bool& dialogShown)
{
    const auto click = [](const char* button) {
        return [button](Tfrm_mset& w) { w.findChild<QPushButton*>(QLatin1String(button))->click(); };
    };
    return {
        {"Laste inn profil", click("btn_read"), [&dialogShown](const Tfrm_mset&) { return dialogShown; }},
        {"Lese Innstillinger", click("btn_load"),
         [](const Tfrm_mset& w) { return w.findChild<TMYStatusBar*>()->MessagePanel()->text() == "Com Is Error"; }},
        {"close", [](Tfrm_mset& w) { w.close(); }, [](const Tfrm_mset& w) { return !w.isVisible(); }},
    };
}

// The question as it was asked.
struct Asked {
    bool shown = false;
    QString caption, text;
    QStringList buttons;
};

// Acts on each modal dialog that comes up while `active` holds. Unlike
// WhenModal, it expects none in particular: an action may open none.
void OnEveryModal(std::shared_ptr<bool> active, std::function<void(QDialog*)> act)
{
    QTimer::singleShot(10, [active, act] {
        if (!*active)
            return;
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            act(modal);
        OnEveryModal(active, act);
    });
}

class UnsavedEditsTest : public WindowFixture<> {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        window_->Model().SetText("cbox_com", NoPort);
        ASSERT_TRUE(dir_.isValid());
    }

    // Runs `action`, answers the question, if it comes, with `answer` and
    // cancels a file dialog that opens. Returns what was asked.
    Asked Run(const LosingAction& action, QMessageBox::StandardButton answer)
    {
        Asked asked;
        dialogShown_ = false;
        const auto active = std::make_shared<bool>(true);
        OnEveryModal(active, [this, &asked, answer](QDialog* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) {
                dialogShown_ = true;
                modal->reject();
                return;
            }
            asked = {true, box->windowTitle(), box->text(), {}};
            for (QAbstractButton* button : box->buttons())
                asked.buttons << button->text();
            box->button(answer)->click();
        });
        window_->show();
        action.act(*window_);
        *active = false;
        return asked;
    }

    std::map<std::string, std::string> Fields() const
    {
        std::map<std::string, std::string> fields{{"cbox_com", window_->Model().Text("cbox_com")}};
        for (const MapField& field : MemoryMap)
            fields[std::string(field.control)] = window_->Model().Text(field.control);
        return fields;
    }

    void TypeInto(const char* control, const char* text)
    {
        Edit(control)->setFocus();
        QTest::keyClicks(Edit(control), text);
    }

    QTemporaryDir dir_;
    bool dialogShown_ = false;
};

TEST_F(UnsavedEditsTest, CancelKeepsEveryFieldAndDoesNothingElse)
{
    TypeInto("edt_m1", " nå");
    TypeInto("edt_own", "+47");
    const auto before = Fields();
    for (const LosingAction& action : LosingActions(dialogShown_)) {
        SCOPED_TRACE(action.name);
        const Asked asked = Run(action, QMessageBox::Cancel);
        ASSERT_TRUE(asked.shown);
        EXPECT_EQ(asked.caption, QStringLiteral("Information"));
        EXPECT_EQ(asked.text, QStringLiteral("The settings have changes that are not saved or written to the "
                                             "unit. Discard them?"));
        EXPECT_EQ(asked.buttons.size(), 2);
        EXPECT_TRUE(asked.buttons.contains(QStringLiteral("Discard")));
        EXPECT_TRUE(asked.buttons.contains(QStringLiteral("Cancel")));

        EXPECT_FALSE(action.wentOn(*window_));
        EXPECT_FALSE(dialogShown_);
        EXPECT_TRUE(window_->isVisible());
        EXPECT_EQ(Fields(), before);
        EXPECT_TRUE(MessagePanel()->text().isEmpty());
        EXPECT_FALSE(Timer("timer_tb")->isActive());
        EXPECT_TRUE(window_->Model().HasUnsavedEdits());
    }
}

TEST_F(UnsavedEditsTest, DiscardGoesOn)
{
    for (const LosingAction& action : LosingActions(dialogShown_)) {
        SCOPED_TRACE(action.name);
        TypeInto("edt_h2", "#");
        EXPECT_TRUE(Run(action, QMessageBox::Discard).shown);
        EXPECT_TRUE(action.wentOn(*window_));
    }
}

} // namespace
