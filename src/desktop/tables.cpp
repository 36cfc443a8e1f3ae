#include "desktop/tables.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>

#include <chrono>

#include "app/main_window.h"

namespace tovelmark::desktop {

namespace {

QString Text(const std::string& s) { return QString::fromStdString(s); }

QString Caption() { return QString::fromUtf8(kWindowCaption.data(), static_cast<qsizetype>(kWindowCaption.size())); }

constexpr const char* kScriptFilter = "Sitzungen und Permanenzen (*.txt);;Alle Dateien (*)";

Presenters WithDefaults(Presenters p) {
    if (!p.error) p.error = [](QWidget* parent, const QString& message) { MakeErrorBox(parent, message)->exec(); };
    if (!p.ask) {
        p.ask = [](QWidget* parent, const QString& question) {
            QMessageBox box(QMessageBox::Question, Caption(), question, QMessageBox::NoButton, parent);
            QPushButton* yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
            box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
            box.setDefaultButton(yes);
            box.exec();
            return box.clickedButton() == yes;
        };
    }
    if (!p.open_file) {
        p.open_file = [](QWidget* parent, const QString& title, const QString& filter) {
            return QFileDialog::getOpenFileName(parent, title, QString(), filter);
        };
    }
    if (!p.save_file) {
        p.save_file = [](QWidget* parent, const QString& title, const QString& filter, const QString& name) {
            return QFileDialog::getSaveFileName(parent, title, name, filter);
        };
    }
    return p;
}

}  // namespace

Tables::Tables(std::filesystem::path sessions_folder, DateText date_text, Presenters presenters)
    : folder_(std::move(sessions_folder)),
      date_text_(std::move(date_text)),
      presenters_(WithDefaults(std::move(presenters))) {}

Tables::~Tables() {
    for (const QPointer<MainView>& w : windows_) delete w.data();
}

void Tables::Report(QWidget* parent, const QString& message) const { presenters_.error(parent, message); }

std::vector<MainView*> Tables::windows() const {
    std::vector<MainView*> open;
    for (const QPointer<MainView>& w : windows_) {
        if (w) open.push_back(w.data());
    }
    return open;
}

MainView* Tables::MakeView(MainView* beside) {
    auto* view = new MainView(date_text_, presenters_.error);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->session().SetJournalFactory([folder = folder_](std::string_view pre) {
        return session::Journal::Create(folder, std::chrono::system_clock::now(), pre);
    });
    std::vector<TableMenu::Command> commands = {
        {QStringLiteral("Neuer Tisch"),
         QStringLiteral("Strg+N"),
         {QKeySequence(Qt::CTRL | Qt::Key_N)},
         [this, view] { NewTable(view); },
         QStringLiteral("newTable")},
        {QStringLiteral("Sitzung öffnen …"),
         QStringLiteral("Strg+O"),
         {QKeySequence(Qt::CTRL | Qt::Key_O)},
         [this, view] { Open(view); },
         QStringLiteral("open")},
        {QStringLiteral("Sitzung speichern unter …"),
         QStringLiteral("Strg+Umschalt+S"),
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
         [this, view] { SaveAs(view); },
         QStringLiteral("saveAs")},
    };
    for (const auto& make : extra_commands_) commands.push_back(make(view));
    new TableMenu(view, commands);
    if (beside) view->move(beside->pos() + QPoint(30, 30));
    windows_.emplace_back(view);
    return view;
}

MainView* Tables::Start() {
    MainView* view = MakeView(nullptr);
    if (const auto newest = session::NewestJournal(folder_)) Resume(view, *newest);
    view->show();
    return view;
}

void Tables::Resume(MainView*& view, const std::filesystem::path& path) {
    std::unique_ptr<session::Journal> journal;
    try {
        journal = session::Journal::Open(path, 0);
    } catch (const session::JournalError&) {
        return;  // another window or program goes on with it, or it is gone
    }
    session::JournalFile file;
    try {
        file = session::ReadJournal(path, view->app().window());
    } catch (const session::JournalError& e) {
        Report(nullptr, Text(e.what()) + QLatin1Char('.'));
        return;
    }
    if (file.ended || (file.actions.empty() && !file.damage)) return;

    view->session().SetJournalFactory(nullptr);  // the actions are in the file already
    view->session().SetPrelude(file.prelude);
    view->session().Load(file.actions);
    QString question;
    if (file.damage) {
        question =
            QStringLiteral("Die Sitzungsdatei '%1' ist beschädigt (%2). Angeboten wird ihr gültiger Teil davor.\n\n")
                .arg(Text(path.string()), Text(*file.damage));
    }
    question += QStringLiteral("Die letzte Sitzung wurde nicht beendet (%1 Coups, begonnen %2). Fortsetzen?")
                    .arg(view->session().coups().size())
                    .arg(file.started.empty() ? QStringLiteral("unbekannt") : Text(file.started));
    if (!presenters_.ask(nullptr, question)) {
        delete view;  // a fresh window, as without the journal; the file stays as it is
        view = MakeView(nullptr);
        return;
    }
    try {
        if (file.appendable) {
            journal->Resume(file.header_bytes, file.valid_bytes);
            view->session().SetJournal(std::move(journal));
        } else {  // the damaged file stays as it is; its valid part goes on in a new one
            journal.reset();
            view->session().SetJournal(
                session::Journal::Create(folder_, std::chrono::system_clock::now(), view->session().Preamble()));
        }
    } catch (const session::JournalError& e) {
        Report(nullptr, Text(e.what()) + QLatin1Char('.'));
    }
    view->SessionChanged();
}

MainView* Tables::NewTable(MainView* beside) {
    MainView* view = MakeView(beside);
    view->show();
    return view;
}

MainView* Tables::Open(MainView* from) {
    const QString path =
        presenters_.open_file(from, QStringLiteral("Sitzung öffnen"), QString::fromUtf8(kScriptFilter));
    if (path.isEmpty()) return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Report(from, QStringLiteral("Die Datei '%1' kann nicht gelesen werden: %2.").arg(path, file.errorString()));
        return nullptr;
    }
    const QByteArray bytes = file.readAll();
    const Window window(MainWindowDesign());
    session::Script script;
    try {
        script =
            session::ParseScript(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), window);
    } catch (const session::ScriptError& e) {
        Report(from, QStringLiteral("Die Datei '%1' kann nicht geöffnet werden: %2.").arg(path, Text(e.what())));
        return nullptr;
    }
    MainView* view = MakeView(from);
    view->session().SetPrelude(std::move(script.prelude));
    view->session().Load(script.actions);
    view->SessionChanged();
    view->show();
    return view;
}

bool Tables::SaveAs(MainView* from) {
    const QString path = presenters_.save_file(from, QStringLiteral("Sitzung speichern unter"),
                                               QString::fromUtf8(kScriptFilter), QStringLiteral("sitzung.txt"));
    if (path.isEmpty()) return false;
    QSaveFile file(path);
    const std::string script = from->session().Script();
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(script.data(), static_cast<qint64>(script.size())) != static_cast<qint64>(script.size()) ||
        !file.commit()) {
        Report(
            from,
            QStringLiteral("Die Sitzung kann nicht nach '%1' geschrieben werden: %2.").arg(path, file.errorString()));
        return false;
    }
    return true;
}

}  // namespace tovelmark::desktop
