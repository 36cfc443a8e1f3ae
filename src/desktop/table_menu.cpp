#include "desktop/table_menu.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QShortcut>

#include "desktop/main_view.h"

namespace tovelmark::desktop {

namespace {

// "&Rückgängig: Zahl 8": the step's name shown as it is, no letter of it a mnemonic.
QString Named(const QString& what, const std::string& step) {
    return step.empty() ? what
                        : what + QStringLiteral(": ") +
                              QString::fromStdString(step).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The shortcut stands in the entry's text, so the menu shows it in German whatever the
// translations installed.
QString EntryText(const QString& text, const QString& keys) {
    return keys.isEmpty() ? text : text + QLatin1Char('\t') + keys;
}

// Tells a key press that the keyboard repeats (a key held down, or one the X server believes held
// down because its release never reached it) from a fresh press. Qt marks a repeat only when the
// server's release and press of it are read together; otherwise a repeat looks like a new press
// but for its time, which is the time of the release just before it. Fresh presses never share
// their time with a release (synthetic events carry no time and count as fresh).
class KeyRepeats final : public QObject {
public:
    // The one watcher of the application's key events, made on first use (and anew for a new
    // application object, which takes it along when it goes).
    static const KeyRepeats& Instance() {
        static QPointer<KeyRepeats> repeats;
        if (!repeats) {
            repeats = new KeyRepeats(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(repeats);
        }
        return *repeats;
    }

    // Whether the key press being handled (a shortcut is one) repeats an earlier one.
    bool Repeating() const { return repeating_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
            case QEvent::KeyRelease: {
                const auto* key = static_cast<const QKeyEvent*>(e);
                released_key_ = key->key();
                released_at_ = key->timestamp();
                break;
            }
            case QEvent::KeyPress:
            case QEvent::ShortcutOverride: {
                const auto* key = static_cast<const QKeyEvent*>(e);
                repeating_ = key->isAutoRepeat() ||
                             (key->timestamp() != 0 && key->key() == released_key_ && key->timestamp() == released_at_);
                break;
            }
            default: break;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    using QObject::QObject;

    int released_key_ = 0;
    quint64 released_at_ = 0;
    bool repeating_ = false;
};

}  // namespace

TableMenu::TableMenu(MainView* view, const std::vector<Command>& commands)
    : QObject(view), view_(view), menu_(new QMenu(view)) {
    menu_->setObjectName(QStringLiteral("TableMenu"));
    undo_ = Add({QStringLiteral("&Rückgängig"),
                 QStringLiteral("Strg+Z"),
                 {QKeySequence(Qt::CTRL | Qt::Key_Z)},
                 [view] { view->Undo(); },
                 QStringLiteral("undo")},
                true);
    redo_ = Add({QStringLiteral("&Wiederholen"),
                 QStringLiteral("Strg+Umschalt+Z"),
                 {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)},
                 [view] { view->Redo(); },
                 QStringLiteral("redo")},
                true);
    menu_->addSeparator();
    for (const Command& command : commands) {
        if (command.text.isEmpty()) {
            menu_->addSeparator();
        } else {
            Add(command);
        }
    }
    view->SetContextMenu(menu_);
    // Shift+F10 opens the menu as the menu key and a right click do, below the field with the focus.
    auto* open = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), view);
    open->setObjectName(QStringLiteral("contextMenu-keys"));
    connect(open, &QShortcut::activated, menu_, [view, menu = menu_] {
        const QWidget* focus = view->focusWidget();
        const QPoint at = focus && focus->isVisible() ? focus->mapToGlobal(QPoint(0, focus->height()))
                                                      : view->mapToGlobal(QPoint(0, 0));
        menu->exec(at);
    });
    view->AddObserver([this](const session::Change&) { Update(); });
    Update();
}

QAction* TableMenu::Add(const Command& command, bool repeats) {
    const KeyRepeats& key_repeats = KeyRepeats::Instance();
    auto* action = new QAction(EntryText(command.text, command.keys), this);
    action->setObjectName(command.object_name);
    action->setData(command.text);
    connect(action, &QAction::triggered, this, [run = command.run] { run(); });
    for (const QKeySequence& keys : command.shortcuts) {
        auto* shortcut = new QShortcut(keys, view_);
        shortcut->setObjectName(command.object_name + QStringLiteral("-keys"));
        shortcut->setAutoRepeat(repeats);
        connect(shortcut, &QShortcut::activated, action, [action, repeats, &key_repeats] {
            if (action->isEnabled() && (repeats || !key_repeats.Repeating())) action->trigger();
        });
    }
    menu_->addAction(action);
    return action;
}

void TableMenu::Update() {
    const session::Session& s = view_->session();
    undo_->setEnabled(s.CanUndo());
    undo_->setText(EntryText(Named(QStringLiteral("&Rückgängig"), s.UndoName()), QStringLiteral("Strg+Z")));
    redo_->setEnabled(s.CanRedo());
    redo_->setText(EntryText(Named(QStringLiteral("&Wiederholen"), s.RedoName()), QStringLiteral("Strg+Umschalt+Z")));
}

}  // namespace tovelmark::desktop
