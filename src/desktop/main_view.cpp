#include "desktop/main_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/main_window.h"
#include "core/controls.h"
#include "desktop/on_screen.h"
#include "desktop/placement.h"
#include "platform/safe_echo.h"

namespace tovelmark::desktop {

namespace {

// The window's font family; its 8 pt text fits the narrow cells of the grid and the column.
constexpr const char* kFontFamily = "Liberation Sans";
constexpr double kPixelsPerPoint = 96.0 / 72.0;

QString ToQString(const std::string& text) { return QString::fromStdString(text); }

QFont FontOf(const Font& f) {
    QFont font(QString::fromLatin1(kFontFamily));
    font.setPixelSize(static_cast<int>(f.point_size * kPixelsPerPoint + 0.5));
    font.setBold(f.bold);
    return font;
}

QColor ColourOf(Colour c, const QPalette& palette) {
    switch (c.system) {
        case SystemColour::WindowText: return palette.color(QPalette::WindowText);
        case SystemColour::ButtonFace: return palette.color(QPalette::Button);
        case SystemColour::None: break;
    }
    return QColor::fromRgb(static_cast<QRgb>(c.rgb));
}

Qt::Alignment AlignmentOf(Align a) {
    switch (a) {
        case Align::Left: return Qt::AlignLeft | Qt::AlignVCenter;
        case Align::Centre: return Qt::AlignCenter;
        case Align::Right: return Qt::AlignRight | Qt::AlignVCenter;
    }
    return Qt::AlignLeft;
}

void SetForeground(QWidget* w, Colour c) {
    QPalette palette = w->palette();
    palette.setColor(QPalette::WindowText, ColourOf(c, palette));
    palette.setColor(QPalette::Text, ColourOf(c, palette));
    w->setPalette(palette);
}

void SetBackground(QWidget* w, Colour c) {
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, ColourOf(c, palette));
    w->setPalette(palette);
    w->setAutoFillBackground(true);
}

bool IsUndoKey(const QKeyEvent& key) { return key.matches(QKeySequence::Undo); }

bool IsRedoKey(const QKeyEvent& key) {
    return key.matches(QKeySequence::Redo) || (key.modifiers() == Qt::ControlModifier && key.key() == Qt::Key_Y);
}

QWidget* MakeWidget(const Control& c, QWidget* parent) {
    const QString text = ToQString(c.text());
    switch (c.design.id.kind) {
        case ControlKind::Label: {
            auto* label = new QLabel(text, parent);
            label->setAlignment(AlignmentOf(c.design.align));
            label->setFocusPolicy(Qt::NoFocus);
            return label;
        }
        case ControlKind::Edit: return new QLineEdit(text, parent);
        case ControlKind::Button: return new QPushButton(text, parent);
        case ControlKind::CheckBox: {
            auto* box = new QCheckBox(text, parent);
            box->setChecked(c.checked);
            return box;
        }
        case ControlKind::Panel: {
            auto* panel = new QFrame(parent);
            panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
            panel->setLineWidth(1);
            panel->setFocusPolicy(Qt::NoFocus);
            SetBackground(panel, c.design.background);
            return panel;
        }
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* parent, const QString& message) {
    const QString title = parent
                              ? parent->windowTitle()
                              : QString::fromUtf8(kWindowCaption.data(), static_cast<qsizetype>(kWindowCaption.size()));
    return std::make_unique<QMessageBox>(QMessageBox::Critical, title, message, QMessageBox::Ok, parent);
}

std::string MainView::TodayInSystemLocale() {
    return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
}

MainView::MainView(DateText date_text, ErrorPresenter present_error, QWidget* parent)
    : QWidget(parent),
      session_(std::make_unique<session::Session>(
          std::move(date_text),
          [this](const std::string& message) { pending_error_ = ToQString(SafeMessage(message)); })),
      present_error_(std::move(present_error)) {
    if (!present_error_) {
        present_error_ = [](QWidget* owner, const QString& message) { MakeErrorBox(owner, message)->exec(); };
    }
    session_->SetListener([this](const session::Change& change) {
        if (!change_) {
            change_ = change;
        } else {
            change_->rebuilt = change_->rebuilt || change.rebuilt;
            change_->first_new_coup = std::min(change_->first_new_coup, change.first_new_coup);
            change_->loss_limit_fired = change_->loss_limit_fired || change.loss_limit_fired;
        }
    });
    const Window& w = app().window();
    setWindowTitle(ToQString(w.caption()));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(w.client_width(), w.client_height());
    SetBackground(this, kButtonFace);
    setFont(FontOf(Font{}));
    // The controls lie on a surface of the window's client size, which scrolls inside the window
    // on a screen too small for it (FitToScreen).
    surface_ = new QWidget(this);
    surface_->setObjectName(QStringLiteral("surface"));
    surface_->setFixedSize(w.client_width(), w.client_height());
    SetBackground(surface_, kButtonFace);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(surface_);
    Build();
    focus_connection_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (refreshing_ || !now) return;
        for (const Mirror& m : mirrors_) {
            if (m.widget == now) {
                session_->Focus(m.id);
                return;
            }
        }
    });
    drawn_revision_ = w.revision();
}

// The widgets go first, while the view can still take their last signals; the application's
// focus signal, which fires as they go, must no longer reach it.
MainView::~MainView() {
    disconnect(focus_connection_);
    session_->End();
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void MainView::Build() {
    const Window& w = app().window();
    mirror_of_control_.assign(w.controls().size(), -1);
    for (std::size_t i = 0; i < w.controls().size(); ++i) {
        const Control& c = w.controls()[i];
        if (c.design.area != Area::Visible) continue;
        QWidget* parent = c.design.parent ? WidgetOf(*c.design.parent) : surface_.data();
        QWidget* widget = MakeWidget(c, parent);
        widget->setObjectName(ToQString(ControlName(c.design.id)));
        widget->setGeometry(c.design.place.left, c.design.place.top, c.design.place.width, c.design.place.height);
        // Widgets inherit the window's font and text colour; only those that differ get their own.
        if (c.design.font.point_size != Font{}.point_size || c.design.font.bold) widget->setFont(FontOf(c.design.font));
        if (c.font_colour != kWindowText) SetForeground(widget, c.font_colour);
        if (!c.visible) widget->setVisible(false);
        mirror_of_control_[i] = static_cast<std::int16_t>(mirrors_.size());
        mirrors_.push_back({c.design.id, widget});
        Connect(mirrors_.back());
    }
    for (ControlId id : w.tab_order()) WidgetOf(id)->setFocusPolicy(Qt::StrongFocus);
    for (std::size_t k = 1; k < w.tab_order().size(); ++k) {
        setTabOrder(WidgetOf(w.tab_order()[k - 1]), WidgetOf(w.tab_order()[k]));
    }
}

void MainView::Connect(const Mirror& m) {
    const ControlId id = m.id;
    if (auto* edit = qobject_cast<QLineEdit*>(m.widget)) {
        connect(edit, &QLineEdit::textEdited, this,
                [this, id](const QString& text) { session_->EditText(id, text.toStdString()); });
        edit->installEventFilter(this);
    } else if (auto* button = qobject_cast<QPushButton*>(m.widget)) {
        connect(button, &QPushButton::clicked, this, [this, id] {
            session_->Click(id);
            AfterEvent();
        });
    } else if (auto* box = qobject_cast<QCheckBox*>(m.widget)) {
        connect(box, &QCheckBox::clicked, this, [this, id](bool checked) {
            session_->SetChecked(id, checked);
            AfterEvent();
        });
    }
}

QWidget* MainView::WidgetOf(ControlId id) const {
    const Control* c = app().window().Find(id);
    if (!c) return nullptr;
    const std::int16_t m = mirror_of_control_[app().window().IndexOf(*c)];
    return m < 0 ? nullptr : mirrors_[static_cast<std::size_t>(m)].widget.data();
}

bool MainView::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) {
        session_->Activate();
        AfterEvent();
    }
    if (e->type() == QEvent::ContextMenu) {
        ShowContextMenu(static_cast<QContextMenuEvent*>(e)->globalPos());
        return true;
    }
    return QWidget::event(e);
}

bool MainView::eventFilter(QObject* watched, QEvent* e) {
    const bool entry = watched == WidgetOf(controls::kEntry);
    switch (e->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(e);
            if (entry && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                session_->Enter();
                AfterEvent();
                return true;
            }
            // Typing not yet confirmed is taken back (and brought back) by the field itself; else
            // the keys undo and redo the session's steps, also when they reach a field as a key
            // press because the window's shortcuts did not take them (the window not active again
            // yet after a message box).
            if (IsUndoKey(*key) || IsRedoKey(*key)) {
                auto* edit = qobject_cast<QLineEdit*>(watched);
                if (!FieldUndoes(watched, *key)) {
                    IsUndoKey(*key) ? Undo() : Redo();
                } else if (IsUndoKey(*key)) {
                    edit->undo();  // reports the text as edited, as typing does
                } else if (edit->isRedoAvailable()) {
                    edit->redo();
                }
                return true;
            }
            break;
        }
        case QEvent::ShortcutOverride: {
            // A field with typing to take back takes the keys; otherwise the session's shortcuts.
            const auto* key = static_cast<QKeyEvent*>(e);
            if (IsUndoKey(*key) || IsRedoKey(*key)) {
                if (FieldUndoes(watched, *key)) {
                    e->accept();
                } else {
                    e->ignore();
                }
                return true;
            }
            break;
        }
        case QEvent::ContextMenu:  // the window's menu, in the fields too
            ShowContextMenu(static_cast<QContextMenuEvent*>(e)->globalPos());
            return true;
        default: break;
    }
    return QWidget::eventFilter(watched, e);
}

bool MainView::FieldUndoes(QObject* field, const QKeyEvent& key) const {
    const auto* edit = qobject_cast<const QLineEdit*>(field);
    if (!edit || edit->isReadOnly()) return false;
    // Redo never throws typing away: a field holding typing keeps the key even with nothing to redo.
    return IsUndoKey(key) ? edit->isUndoAvailable() : edit->isUndoAvailable() || edit->isRedoAvailable();
}

void MainView::ForgetTyping() {
    for (const Mirror& m : mirrors_) {
        auto* edit = qobject_cast<QLineEdit*>(m.widget.data());
        if (!edit || (!edit->isUndoAvailable() && !edit->isRedoAvailable())) continue;
        const bool all = edit->hasSelectedText() && edit->selectedText() == edit->text();
        const int cursor = edit->cursorPosition();
        edit->setText(edit->text());  // the one way to clear a line edit's undo history
        if (all) {
            edit->selectAll();
        } else {
            edit->setCursorPosition(cursor);
        }
    }
}

void MainView::ShowContextMenu(const QPoint& global) {
    if (context_menu_) context_menu_->exec(global);
}

void MainView::closeEvent(QCloseEvent* e) {
    EndSession();
    QWidget::closeEvent(e);
}

void MainView::SetPlace(const QPoint& place) {
    centred_ = true;
    move(place);
    KeepOnScreen(this);
}

void MainView::EndSession() { session_->End(); }

void MainView::Undo() {
    session_->Undo();
    AfterEvent();
}

void MainView::Redo() {
    session_->Redo();
    AfterEvent();
}

void MainView::SessionChanged() { AfterEvent(); }

void MainView::AddObserver(std::function<void(const session::Change&)> observer) {
    observers_.push_back(std::move(observer));
}

void MainView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (centred_) return;
    centred_ = true;
    // In the middle of the screen (at its left edge where the screen is narrow), frame and all, with
    // its title bar and entry field on it however small the screen; the window manager's real frame
    // is counted once it is there.
    const QMargins frame = FrameOf(this);
    FitToScreen(this, frame);
    if (const QScreen* s = ScreenOf(this)) {
        MoveFrameTo(this, PlaceFirstTable(size().grownBy(frame), s->availableGeometry()).topLeft(), frame);
    }
    KeepOnScreen(this);
}

void MainView::AfterEvent() {
    Refresh();
    // Once the session has taken a step or gone back, what the fields hold is no typing of the
    // user's to take back: the keys undo the session's steps again.
    const std::pair<std::uint64_t, std::size_t> steps{session_->generation(), session_->actions().size()};
    if (steps != drawn_steps_) {
        drawn_steps_ = steps;
        ForgetTyping();
    }
    if (const std::optional<session::Change> change = std::exchange(change_, std::nullopt)) {
        for (const auto& observer : observers_) observer(*change);
    }
    if (pending_error_) {
        const QString message = *std::exchange(pending_error_, std::nullopt);
        present_error_(this, message);
        // The next keystroke replaces the text that could not be read. The entry gets its focus
        // back only when the box has gone, so the model's focus decides; a line edit keeps its
        // selection while another window is active.
        if (auto* entry = qobject_cast<QLineEdit*>(WidgetOf(controls::kEntry));
            entry && app().window().focus() == controls::kEntry) {
            entry->selectAll();
        }
    }
    if (session_->journal_error() && !journal_error_shown_) {
        journal_error_shown_ = true;
        present_error_(this, ToQString(*session_->journal_error() +
                                       ". Die Sitzung wird ab jetzt nicht mehr gesichert; der Tisch läuft weiter."));
    }
}

void MainView::Refresh() {
    const Window& w = app().window();
    refreshing_ = true;
    // A window played anew (undo) counts its revisions from the start: draw every control.
    const bool all = drawn_generation_ != session_->generation();
    drawn_generation_ = session_->generation();
    for (std::size_t i = 0; i < w.controls().size(); ++i) {
        const Control& c = w.controls()[i];
        const std::int16_t m = mirror_of_control_[i];
        if (m < 0 || (!all && c.changed_at <= drawn_revision_)) continue;
        QWidget* widget = mirrors_[static_cast<std::size_t>(m)].widget;
        const QString text = ToQString(c.text());
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->text() != text) label->setText(text);
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            if (edit->text() != text) edit->setText(text);
        } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            box->setChecked(c.checked);
        }
        SetForeground(widget, c.font_colour);
        widget->setVisible(c.visible);
    }
    if (w.stay_on_top() != on_top_) ApplyStayOnTop(w.stay_on_top());
    if (QWidget* focus = WidgetOf(w.focus()); focus && focus != QApplication::focusWidget() && isVisible()) {
        focus->setFocus(Qt::OtherFocusReason);
    }
    drawn_revision_ = w.revision();
    refreshing_ = false;
}

void MainView::ApplyStayOnTop(bool on) {
    on_top_ = on;
    const QPoint place = pos();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);  // re-creates the native window, hidden
    move(place);
    show();
    activateWindow();
}

}  // namespace tovelmark::desktop
