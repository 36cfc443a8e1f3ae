#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/table_app.h"
#include "session/session.h"

class QKeyEvent;
class QMessageBox;
class QMenu;

namespace tovelmark::desktop {

// The error box: stop icon, one OK button, the window's title, the message as given.
std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* parent, const QString& message);

// The main window on the desktop. It draws the visible controls of the window model, one widget
// per control named after it, forwards the user's keys, clicks, checks and texts to its session,
// and after every event mirrors what the model changed. It holds no state of the table and
// decides nothing. Right click anywhere opens the context menu given by SetContextMenu.
class MainView : public QWidget {
public:
    // Shows a conversion error to the user; the default opens MakeErrorBox modally.
    using ErrorPresenter = std::function<void(QWidget* parent, const QString& message)>;

    explicit MainView(DateText date_text, ErrorPresenter present_error = {}, QWidget* parent = nullptr);
    ~MainView() override;

    const TableApp& app() const { return session_->app(); }
    session::Session& session() { return *session_; }
    const session::Session& session() const { return *session_; }

    // Undo and redo the session's last step and show the result.
    void Undo();
    void Redo();
    // Mirrors the session after a change made from outside the view (a file played into it).
    void SessionChanged();

    // Called after every change of the session, with what changed (the menu, the chart).
    void AddObserver(std::function<void(const session::Change&)> observer);
    // The menu shown on a right click anywhere in the window; the view does not own it.
    void SetContextMenu(QMenu* menu) { context_menu_ = menu; }
    // Puts the window at `place` rather than in the middle of the screen when it is first shown.
    void SetPlace(const QPoint& place);
    // Ends the session cleanly (its journal's end line); the window closes as usual.
    void EndSession();

    // The short date of today in the system locale, as the desktop shows it.
    static std::string TodayInSystemLocale();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    struct Mirror {
        ControlId id;
        QPointer<QWidget> widget;
    };

    void Build();
    void Connect(const Mirror& m);
    // Mirrors the model's changes since the last call, then shows a pending error.
    void AfterEvent();
    void Refresh();
    void ApplyStayOnTop(bool on);
    void ShowContextMenu(const QPoint& global);
    // True when the undo or redo `key` belongs to `field`, not to the session: a line edit with
    // typing to take back (undo), or with typing at all, taken back or not (redo).
    bool FieldUndoes(QObject* field, const QKeyEvent& key) const;
    // Clears the fields' own undo history: typing that an action has confirmed or replaced.
    void ForgetTyping();
    QWidget* WidgetOf(ControlId id) const;

    QMetaObject::Connection focus_connection_;
    std::optional<QString> pending_error_;
    std::unique_ptr<session::Session> session_;
    ErrorPresenter present_error_;
    std::vector<std::function<void(const session::Change&)>> observers_;
    std::optional<session::Change> change_;  // since the last refresh, merged
    QMenu* context_menu_ = nullptr;
    std::uint64_t drawn_generation_ = 0;
    std::pair<std::uint64_t, std::size_t> drawn_steps_{0, 0};  // the session's generation and actions
    bool journal_error_shown_ = false;
    QPointer<QWidget> surface_;  // the controls' parent, of the window's client size
    std::vector<Mirror> mirrors_;
    std::vector<std::int16_t> mirror_of_control_;  // control index -> mirror index, or -1
    std::uint64_t drawn_revision_ = 0;
    bool refreshing_ = false;
    bool centred_ = false;
    bool on_top_ = false;
};

}  // namespace tovelmark::desktop
