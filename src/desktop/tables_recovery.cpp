// Tables: the journals of sessions that were not ended, offered at the start and played on.
#include "desktop/tables.h"

#include <chrono>

#include "app/main_window.h"
#include "desktop/tables_text.h"
#include "session/journal.h"

namespace tovelmark::desktop {

namespace {

QString StartText(const session::UnfinishedJournal& u) {
    if (u.start) return Text(session::LocalTimeText(*u.start));  // in the zone the program runs in now
    return u.file.started.empty() ? QStringLiteral("unbekannt") : Text(u.file.started);
}

QString Unreadable(const std::vector<std::string>& files) {
    QString text;
    for (const std::string& f : files) text += QStringLiteral("\n• ") + Text(f);
    return text;
}

}  // namespace

std::vector<MainView*> Tables::Resume(session::FoundJournals& found) {
    if (found.unfinished.empty()) {
        if (!found.unreadable.empty()) {
            Report(nullptr, QStringLiteral("Im Sitzungsordner ist nicht lesbar, was eine nicht beendete Sitzung sein "
                                           "kann; es wird nicht angeboten:") +
                                Unreadable(found.unreadable));
        }
        return {};
    }
    // Each is played into its window before the question, which counts the coups the window shows.
    std::vector<MainView*> views;
    for (session::UnfinishedJournal& u : found.unfinished) {
        MainView* view = MakeView(nullptr);
        view->session().SetJournalFactory(nullptr);  // the actions are in the file already
        view->session().SetPrelude(u.file.prelude);
        view->session().Load(u.file.actions);
        views.push_back(view);
    }
    const auto notes = [](const session::UnfinishedJournal& u, const QString& path) {
        QString text;
        if (u.file.stopped) {
            text += QStringLiteral(
                        " Das Protokoll%1 war nach einem Schreibfehler angehalten worden: %2. Angeboten "
                        "wird der Stand davor, spätere Coups fehlen.")
                        .arg(path, Text(*u.file.stopped));
        }
        if (u.file.damage) {
            text += QStringLiteral(" Die Sitzungsdatei%1 ist beschädigt (%2): angeboten wird ihr gültiger Teil davor.")
                        .arg(path, Text(*u.file.damage));
        }
        return text;
    };
    QString question;
    if (views.size() == 1) {
        const session::UnfinishedJournal& u = found.unfinished.front();
        question = QStringLiteral("Die letzte Sitzung wurde nicht beendet (%1, begonnen %2).")
                       .arg(CoupsText(views.front()->session().coups().size()), StartText(u));
        question += notes(u, QStringLiteral(" „%1“").arg(Text(u.journal->path().string())));
        if (!found.unreadable.empty()) {
            question += QStringLiteral("\n\nNicht lesbar und nicht angeboten:") + Unreadable(found.unreadable);
        }
        question += QStringLiteral(
            "\n\nFortsetzen? Bei Nein bleibt die Datei im Sitzungsordner und lässt sich mit "
            "Strg+O öffnen.");
    } else {
        question = QStringLiteral("%1 Sitzungen wurden nicht beendet:").arg(views.size());
        constexpr std::size_t kListed = 12;  // the question stays on the screen; Ja still brings back all
        for (std::size_t i = 0; i < views.size() && i < kListed; ++i) {
            const session::UnfinishedJournal& u = found.unfinished[i];
            question += QStringLiteral("\n• begonnen %1, %2.")
                            .arg(StartText(u), CoupsText(views[i]->session().coups().size())) +
                        notes(u, {});
        }
        if (views.size() > kListed) question += QStringLiteral("\n• … und %1 weitere.").arg(views.size() - kListed);
        if (!found.unreadable.empty()) {
            question += QStringLiteral("\n\nNicht lesbar und nicht angeboten:") + Unreadable(found.unreadable);
        }
        question += QStringLiteral(
            "\n\nAlle fortsetzen, jede in ihrem eigenen Fenster? Bei Nein bleiben die Dateien "
            "im Sitzungsordner und lassen sich mit Strg+O öffnen.");
    }
    const bool yes = presenters_.ask(nullptr, question);
    const auto now = std::chrono::system_clock::now();
    if (!yes) {
        // Not offered again at the next start; the files stay as they are, closed by an end line.
        for (session::UnfinishedJournal& u : found.unfinished) {
            try {
                u.journal->Close(now, " (nicht fortgesetzt)");
            } catch (const session::JournalError& e) {
                Report(nullptr, Text(e.what()) + QLatin1Char('.'));
            }
        }
        for (MainView* view : views) delete view;
        tables_made_ -= static_cast<int>(views.size());  // the fresh window that follows is the first
        return {};
    }
    for (std::size_t i = 0; i < views.size(); ++i) {
        MainView* view = views[i];
        session::UnfinishedJournal& u = found.unfinished[i];
        try {
            if (u.file.appendable) {
                u.journal->Resume(u.file.header_bytes, u.file.valid_bytes);
                view->session().SetJournal(std::move(u.journal));
            } else {  // the valid part goes on in a new file; the old one is closed, naming it
                view->session().SetJournal(session::Journal::Create(folder_, now, view->session().Preamble()));
                if (const session::Journal* fresh = view->session().journal()) {
                    u.journal->Close(now, ", fortgesetzt in " + fresh->path().filename().string());
                }
            }
        } catch (const session::JournalError& e) {
            Report(nullptr, Text(e.what()) + QLatin1Char('.'));
        }
        view->SessionChanged();
        if (i > 0) {  // each beside the one before, none hiding another
            WaitForFrame(views[i - 1]);
            Place(view, views[i - 1]);
        }
        view->show();
    }
    return views;
}

}  // namespace tovelmark::desktop
