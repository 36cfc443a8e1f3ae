#include "desktop/table_menu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>

#include "desktop/main_view.h"

namespace tovelmark::desktop {

namespace {

QString Named(const QString& what, const std::string& step) {
    return step.empty() ? what : what + QStringLiteral(": ") + QString::fromStdString(step);
}

// The shortcut stands in the entry's text, so the menu shows it in German whatever the
// translations installed.
QString EntryText(const QString& text, const QString& keys) {
    return keys.isEmpty() ? text : text + QLatin1Char('\t') + keys;
}

}  // namespace

TableMenu::TableMenu(MainView* view, const std::vector<Command>& commands)
    : QObject(view), view_(view), menu_(new QMenu(view)) {
    menu_->setObjectName(QStringLiteral("TableMenu"));
    undo_ = Add({QStringLiteral("Rückgängig"),
                 QStringLiteral("Strg+Z"),
                 {QKeySequence(Qt::CTRL | Qt::Key_Z)},
                 [view] { view->Undo(); },
                 QStringLiteral("undo")});
    redo_ = Add({QStringLiteral("Wiederholen"),
                 QStringLiteral("Strg+Umschalt+Z"),
                 {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)},
                 [view] { view->Redo(); },
                 QStringLiteral("redo")});
    menu_->addSeparator();
    for (const Command& command : commands) {
        if (command.text.isEmpty()) {
            menu_->addSeparator();
        } else {
            Add(command);
        }
    }
    view->SetContextMenu(menu_);
    view->AddObserver([this](const session::Change&) { Update(); });
    Update();
}

QAction* TableMenu::Add(const Command& command) {
    auto* action = new QAction(EntryText(command.text, command.keys), this);
    action->setObjectName(command.object_name);
    action->setData(command.text);
    connect(action, &QAction::triggered, this, [run = command.run] { run(); });
    for (const QKeySequence& keys : command.shortcuts) {
        auto* shortcut = new QShortcut(keys, view_);
        shortcut->setObjectName(command.object_name + QStringLiteral("-keys"));
        connect(shortcut, &QShortcut::activated, action, [action] {
            if (action->isEnabled()) action->trigger();
        });
    }
    menu_->addAction(action);
    return action;
}

void TableMenu::Update() {
    const session::Session& s = view_->session();
    undo_->setEnabled(s.CanUndo());
    undo_->setText(EntryText(Named(QStringLiteral("Rückgängig"), s.UndoName()), QStringLiteral("Strg+Z")));
    redo_->setEnabled(s.CanRedo());
    redo_->setText(EntryText(Named(QStringLiteral("Wiederholen"), s.RedoName()), QStringLiteral("Strg+Umschalt+Z")));
}

}  // namespace tovelmark::desktop
