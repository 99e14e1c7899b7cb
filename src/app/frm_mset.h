// The program's one window on Linux: a Qt view of the window model. It makes
// the controls from the layout table, draws them with the skin, runs the
// message boxes and file dialogs, and owns the platform host (the three
// timers and the serial port) that the model's engine runs on. What the
// window does and shows is the model's.
#pragma once

#include "host_base.h"
#include "port_list.h"
#include "window_model.h"
#include "window_view.h"

#include <QFileDialog>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class LampShape;
struct BuiltWindow;

class Tfrm_mset : public QWidget, public kv73::WindowView {
    Q_OBJECT
public:
    using PortLister = std::function<std::vector<kv73::PortItem>()>;

    explicit Tfrm_mset(QWidget* parent = nullptr);
    ~Tfrm_mset() override;

    kv73::WindowModel& Model() { return model_; }
    const kv73::WindowModel& Model() const { return model_; }

    // Where the found ports come from; SystemPorts unless a test says else.
    void SetPortLister(PortLister lister) { lister_ = std::move(lister); }

    // WindowView.
    void ShowText(std::string_view control) override;
    void ShowInformation(const std::u16string& text) override;
    bool AskDiscard() override;
    std::optional<std::string> ChooseProfile(kv73::ProfileDialog dialog, const std::string& startFile) override;

protected:
    // Asks before unsaved edits are lost.
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void SetUpWindow();
    void ConnectControls();
    void ShowLamps() override;
    void ShowPanel() override;
    void ShowProgress() override;
    void ShowPorts() override;
    void ShowPortTip() override;

    QFileDialog& ProfileDialogFor(kv73::ProfileDialog dialog);
    LampShape& LampFor(kv73::Lamp lamp) const;
    QWidget* Control(std::string_view name) const;

    std::unique_ptr<BuiltWindow> ui_;
    HostBase host_;
    kv73::WindowModel model_;
    PortLister lister_;
    QFileDialog* SaveD = nullptr;
    QFileDialog* opend = nullptr;
    bool showingText_ = false; // a text the model set is going into a control
};
